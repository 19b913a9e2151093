// A drawing too large for one record table comes in parts: every part fits the table, and the
// job of the parts runs in steptrace-sim back to the exact start, every line drawn.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "convert/pipeline.h"
#include "job/jobfile.h"
#include "plot/plotloader.h"
#include "plot/recordtable.h"
#include "resume/sha256.h"
#include "sim/simrunner.h"

namespace steptrace::test {
namespace {

using nlohmann::json;
using simtest::ScratchDir;

// The simulated plotter's start, as steptrace-sim reports the head.
constexpr std::int64_t kSimStartX = 4000;
constexpr std::int64_t kSimStartY = 3000;

struct Lines {
    std::string hpgl;  // the same lines as an HPGL drawing (40 units a mm)
    convert::DrawingMm drawing;
    std::int64_t penDown_steps = 0;  // what drawing them takes: |dx| + |dy| of each
};

// `count` short lines between whole steps (10 a mm), none of them a dot, ahead of the start.
// Each line goes straight from end to end, so the steps made with the pen down are exactly its
// |dx| + |dy|. They start on a serpentine of rows 1 mm apart, so that the pen travels little
// between them: the records fill tables while the run stays short to check.
Lines shortLines(int count, unsigned seed) {
    constexpr int kPerRow = 370, kColumn_steps = 8, kRow_steps = 10;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> jitter(0, 4), reach(-15, 15);
    Lines lines;
    lines.hpgl = "IN;SP1;";
    for (int n = 0; n < count; ++n) {
        const int row = n / kPerRow, column = n % kPerRow;
        const int x0 =
            20 + (row % 2 == 0 ? column : kPerRow - 1 - column) * kColumn_steps + jitter(random);
        const int y0 = 20 + (row % (1960 / kRow_steps)) * kRow_steps + jitter(random);
        int dx = reach(random), dy = reach(random);
        if (dx == 0 && dy == 0) dx = 1;
        lines.drawing.paths.push_back(
            {{x0 / 10.0, y0 / 10.0}, {(x0 + dx) / 10.0, (y0 + dy) / 10.0}});
        lines.penDown_steps += std::abs(dx) + std::abs(dy);
        lines.hpgl += "PU" + std::to_string(x0 * 4) + "," + std::to_string(y0 * 4) + ";PD" +
                      std::to_string((x0 + dx) * 4) + "," + std::to_string((y0 + dy) * 4) + ";";
    }
    return lines;
}

// The records a plot file holds, as the loader reads them.
std::size_t loadedRecords(const std::string& plotText) {
    RecordTable table;
    return preparePlot(plotText, table, 1.0).records.size();
}

// The summary of steptrace-sim running `job` to its end.
json simSummary(const std::string& job) {
    const simtest::SimResult result = simtest::runSim({"--run", "--summary", job});
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    if (result.events.empty()) return json::object();
    EXPECT_EQ(result.events.back()["event"], "summary");
    return result.events.back();
}

// A drawing just over one table, and one of several: the parts are cut between whole paths,
// each within the table, and the sim runs their job exactly back to the start having drawn
// every line (and nothing else) with the pen down.
TEST(PartsTest, EveryPartFitsAndTheJobLandsExactly) {
    struct Case {
        const char* name;
        int lines;
        std::size_t fewestParts;
    };
    for (const Case c : {Case{"just over one table", 34000, 2}, Case{"several tables", 66000, 3}}) {
        const Lines lines = shortLines(c.lines, 24);
        convert::ConvertOptions options;
        options.order = convert::PathOrder::Keep;
        options.parts = true;
        const convert::ConvertedPlot converted =
            convert::convertDrawingMm(lines.drawing, options, c.name);
        ASSERT_GE(converted.parts.size(), c.fewestParts) << c.name;
        EXPECT_TRUE(converted.plotText.empty());

        const ScratchDir dir;
        job::Job job;
        std::size_t records = 0;
        for (std::size_t n = 0; n < converted.parts.size(); ++n) {
            const std::string& part = converted.parts[n];
            const std::size_t loaded = loadedRecords(part);
            EXPECT_LE(loaded, static_cast<std::size_t>(Position::kCapacity)) << c.name;
            records += loaded;
            const std::string file = "part" + std::to_string(n + 1) + ".mind";
            dir.write(file, part);
            job.plots.push_back({file, sha256Of(part), std::nullopt, 0});
        }
        EXPECT_EQ(static_cast<std::int64_t>(records), converted.figures.records) << c.name;
        // More than one table's worth: the parts are not padded out.
        EXPECT_GT(records, static_cast<std::size_t>(Position::kCapacity)) << c.name;

        const json summary = simSummary(dir.write("drawing.job", job::formatJob(job)));
        EXPECT_EQ(summary["x"], kSimStartX) << c.name;
        EXPECT_EQ(summary["y"], kSimStartY) << c.name;
        EXPECT_EQ(summary["lost_steps"], 0) << c.name;
        EXPECT_EQ(summary["pen_down_steps"], lines.penDown_steps) << c.name;
    }
}

// A drawing that fits one table is one plot, as ever, with no parts.
TEST(PartsTest, ADrawingThatFitsIsOnePlot) {
    const Lines lines = shortLines(2000, 5);
    convert::ConvertOptions options;
    options.parts = true;
    const convert::ConvertedPlot converted = convert::convertDrawingMm(lines.drawing, options, "x");
    EXPECT_TRUE(converted.parts.empty());
    EXPECT_TRUE(converted.figures.partRecords.empty());
    EXPECT_EQ(static_cast<std::int64_t>(loadedRecords(converted.plotText)),
              converted.figures.records);
}

// Without parts a drawing too large for the table is refused, as the drawing window asks.
TEST(PartsTest, WithoutPartsATooLargeDrawingIsRefused) {
    convert::ConvertOptions options;
    options.order = convert::PathOrder::Keep;
    EXPECT_THROW(convert::convertDrawingMm(shortLines(34000, 24).drawing, options, "x"),
                 convert::ConvertError);
}

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// steptrace-convert on `args`; its JSON lines.
std::vector<json> convertTool(const ScratchDir& dir, const std::string& args) {
    const std::string command = std::string("'") + STEPTRACE_CONVERT + "' " + args + " >'" +
                                (dir.path() / "out.txt").string() + "' 2>'" +
                                (dir.path() / "err.txt").string() + "'";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << slurp(dir.path() / "err.txt");
    std::vector<json> events;
    std::istringstream out(slurp(dir.path() / "out.txt"));
    for (std::string line; std::getline(out, line);) events.push_back(json::parse(line));
    return events;
}

// The tool writes OUT-part1.mind ... and OUT.job, names them in its one JSON line, and leaves
// no pen change between parts.
TEST(PartsTest, TheToolWritesThePartsAndTheirJob) {
    const ScratchDir dir;
    const Lines lines = shortLines(34000, 24);
    const std::string input = dir.write("lines.hpgl", lines.hpgl);
    const std::string output = (dir.path() / "lines.mind").string();
    const std::vector<json> events =
        convertTool(dir, "--order keep -o '" + output + "' '" + input + "'");
    ASSERT_EQ(events.size(), 1u);
    const std::string jobFile = (dir.path() / "lines.job").string();
    EXPECT_EQ(events[0]["job"], jobFile);
    ASSERT_GE(events[0]["parts"].size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(output));

    const job::Job job = job::parseJob(slurp(jobFile), jobFile);
    ASSERT_EQ(job.plots.size(), events[0]["parts"].size());
    std::int64_t records = 0;
    for (std::size_t n = 0; n < job.plots.size(); ++n) {
        const json& part = events[0]["parts"][n];
        const std::string expected = "lines-part" + std::to_string(n + 1) + ".mind";
        EXPECT_EQ(part["file"], (dir.path() / expected).string());
        EXPECT_EQ(job.plots[n].path, expected);
        EXPECT_FALSE(job.plots[n].penBefore);
        const std::string text = slurp(dir.path() / expected);
        EXPECT_EQ(job.plots[n].sha256, sha256Of(text));
        EXPECT_EQ(part["records"], loadedRecords(text));
        records += part["records"].get<std::int64_t>();
    }
    EXPECT_EQ(events[0]["records"], records);
    const json summary = simSummary(jobFile);
    EXPECT_EQ(summary["x"], kSimStartX);
    EXPECT_EQ(summary["y"], kSimStartY);
    EXPECT_EQ(summary["pen_down_steps"], lines.penDown_steps);
}

// The plain files of `dir`, by name, but for the tool's output and error.
std::vector<std::string> fileNames(const ScratchDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (name != "out.txt" && name != "err.txt") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A conversion leaves no file of an earlier one to the same OUT beside its own: parts remove
// an earlier OUT.mind and the parts they do not write, and a drawing that fits removes an
// earlier job and its parts. Files only named alike stay, and so does a link.
TEST(PartsTest, NoFileOfAnEarlierConversionStays) {
    const ScratchDir dir;
    for (const char* name : {"lines.mind", "lines-part9.mind", "lines-part07.mind",
                             "lines-partx.mind", "lines-part2.txt", "other-part1.mind"}) {
        dir.write(name, "earlier");
    }
    std::filesystem::create_symlink("other-part1.mind", dir.path() / "lines-part8.mind");
    const std::vector<std::string> alike{"lines-part07.mind", "lines-part2.txt", "lines-part8.mind",
                                         "lines-partx.mind", "other-part1.mind"};
    const std::string output = (dir.path() / "lines.mind").string();
    const std::string big = dir.write("big.hpgl", shortLines(34000, 24).hpgl);
    const std::string small = dir.write("small.hpgl", shortLines(200, 5).hpgl);

    const std::vector<json> inParts =
        convertTool(dir, "--order keep -o '" + output + "' '" + big + "'");
    ASSERT_EQ(inParts.size(), 1u);
    std::vector<std::string> expected = alike;
    for (std::size_t n = 1; n <= inParts[0]["parts"].size(); ++n)
        expected.push_back("lines-part" + std::to_string(n) + ".mind");
    expected.insert(expected.end(), {"big.hpgl", "lines.job", "small.hpgl"});
    std::sort(expected.begin(), expected.end());
    EXPECT_LT(inParts[0]["parts"].size(), 9u);
    EXPECT_EQ(fileNames(dir), expected);

    const std::vector<json> whole =
        convertTool(dir, "--order keep -o '" + output + "' '" + small + "'");
    ASSERT_EQ(whole.size(), 1u);
    expected = alike;
    expected.insert(expected.end(), {"big.hpgl", "lines.mind", "small.hpgl"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(fileNames(dir), expected);
}

// With --layers, a layer too large for one table has parts: each layer's pen stands before
// its first part only, and the whole job lands exactly.
TEST(PartsTest, ALayerHasParts) {
    const ScratchDir dir;
    const Lines big = shortLines(34000, 7);
    const Lines small = shortLines(300, 8);
    // Pen 2 draws the small layer first, then pen 1 the big one.
    const std::string hpgl = "IN;SP2;" + small.hpgl.substr(7) + "SP1;" + big.hpgl.substr(7);
    const std::string input = dir.write("pens.hpgl", hpgl);
    const std::vector<json> events =
        convertTool(dir, "--layers --order keep -o '" + (dir.path() / "pens.mind").string() +
                             "' '" + input + "'");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_TRUE(events[0].contains("file"));
    EXPECT_FALSE(events[0].contains("parts"));
    ASSERT_GE(events[1]["parts"].size(), 2u);
    const std::string jobFile = events[2]["job"];

    const job::Job job = job::parseJob(slurp(jobFile), jobFile);
    ASSERT_EQ(job.plots.size(), 1 + events[1]["parts"].size());
    EXPECT_EQ(job.plots[0].penBefore, "pen2");
    EXPECT_EQ(job.plots[1].penBefore, "pen1");
    for (std::size_t n = 2; n < job.plots.size(); ++n) EXPECT_FALSE(job.plots[n].penBefore);

    const json summary = simSummary(jobFile);
    EXPECT_EQ(summary["x"], kSimStartX);
    EXPECT_EQ(summary["y"], kSimStartY);
    EXPECT_EQ(summary["lost_steps"], 0);
    EXPECT_EQ(summary["pen_down_steps"], big.penDown_steps + small.penDown_steps);
}

}  // namespace
}  // namespace steptrace::test
