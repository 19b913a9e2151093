// The speed marker a converted plot file opens with: it holds no letter that starts a record,
// it reads back as the speed it names, and the loader skips it, so a plot loads to the same
// table and texts with it as without it.
#include "convert/speedmarker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "convert/hpglreader.h"
#include "convert/pipeline.h"
#include "plot/machinesettings.h"
#include "plot/plotdata.h"
#include "plot/plotloader.h"
#include "text/textfile.h"

namespace steptrace::test {
namespace {

using convert::markedSpeed;
using convert::speedMarker;

TEST(SpeedMarker, HoldsNoRecordStartAndReadsBackAsItsSpeed) {
    for (const double speed : {kHighSpeedFactor, kMediumSpeedFactor, kSlowSpeedFactor,
                               kNormalSpeedFactor, 0.75, 2.5, 1e-5}) {
        const std::string marker = speedMarker(speed);
        SCOPED_TRACE(marker);
        EXPECT_EQ(marker.find_first_of("Pp"), std::string::npos);
        EXPECT_TRUE(marker.ends_with("\r\n"));
        EXPECT_EQ(markedSpeed(marker + "PD+3,+4;\r\n"), speed);
    }
}

TEST(SpeedMarker, OnlyAWholeMarkerAtTheStartNamesASpeed) {
    struct Case {
        const char* text;
        std::optional<double> speed;
    };
    const Case cases[] = {
        {"# rate 1.2\r\nPD+3,+4;", 1.2},
        {"# rate 1.8", 1.8},
        {"# rate 0.6\nPD+3,+4;", 0.6},
        {"PD+3,+4;\r\n# rate 1.2\r\n", std::nullopt},  // after a record: a comment only
        {" # rate 1.2\r\n", std::nullopt},
        {"# rate \r\n", std::nullopt},
        {"# rate 1.2x\r\n", std::nullopt},
        {"# rate 0\r\n", std::nullopt},
        {"# rate -1\r\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(markedSpeed(c.text), c.speed) << c.text;
    }
}

struct Loaded {
    PlotData plot;
    LoadDisplay display;
};

Loaded loadFile(const std::string& path, double speed) {
    Loaded loaded;
    loadPlotFile(path, loaded.plot, speed, loaded.display);
    return loaded;
}

// A drawing converted at each speed and loaded at that speed from two files, one with the
// marker the converter writes and one with that line cut off.
TEST(SpeedMarker, TheLoaderSkipsIt) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("speedmarker-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string drawingPath = std::string(STEPTRACE_FIXTURES) + "/convert/relative.hpgl";
    for (const double speed : {kHighSpeedFactor, kNormalSpeedFactor, kSlowSpeedFactor}) {
        SCOPED_TRACE(speed);
        convert::ConvertOptions options;
        options.speedFactor = speed;
        const std::string text =
            convert::convertDrawingMm(
                convert::readHpgl(readFileBytes(drawingPath), drawingPath, options.tolerance_mm),
                options, drawingPath)
                .plotText;
        const std::string marker = speedMarker(speed);
        ASSERT_TRUE(text.starts_with(marker));
        const std::string marked = (dir / "marked.mind").string();
        const std::string bare = (dir / "bare.mind").string();
        {
            std::FILE* out = std::fopen(marked.c_str(), "wb");
            std::fwrite(text.data(), 1, text.size(), out);
            std::fclose(out);
            out = std::fopen(bare.c_str(), "wb");
            std::fwrite(text.data() + marker.size(), 1, text.size() - marker.size(), out);
            std::fclose(out);
        }
        const Loaded withMarker = loadFile(marked, speed);
        const Loaded without = loadFile(bare, speed);
        ASSERT_GT(without.plot.table.end_position, 2);
        EXPECT_EQ(withMarker.plot.table.end_position, without.plot.table.end_position);
        EXPECT_EQ(withMarker.display, without.display);
        EXPECT_EQ(withMarker.plot.direction_log, without.plot.direction_log);
        EXPECT_EQ(withMarker.plot.table.cursor, without.plot.table.cursor);
        for (Position p{1, 1}; p.index() < without.plot.table.end_position; p.advance()) {
            ASSERT_EQ(*withMarker.plot.table.find(p), *without.plot.table.find(p))
                << "position " << p.index();
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace steptrace::test
