// Bad input to the converter: each case with its one-line message.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "convert/converterror.h"
#include "convert/hpglreader.h"
#include "convert/qt/convertdrawing.h"

namespace steptrace::test {
namespace {

std::string fixturePath(const std::string& file) {
    return std::string(STEPTRACE_FIXTURES) + "/convert/" + file;
}

std::string messageOf(const std::string& path) {
    try {
        convert::convertDrawing(path, convert::ConvertOptions{});
    } catch (const convert::ConvertError& error) {
        return error.what();
    }
    return "(no error)";
}

struct BadInput {
    const char* name;
    std::string path;
    std::string message;
};

TEST(ConvertErrorsTest, EachBadInputHasItsMessage) {
    const std::string missing = fixturePath("missing.svg");
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "steptrace-convert-folder.plt";
    std::filesystem::create_directories(folder);
    const std::string folderPlt = folder.string();
    const BadInput cases[] = {
        {"MissingSvg", missing, "cannot read '" + missing + "': No such file or directory"},
        {"MissingHpgl", fixturePath("missing.plt"),
         "cannot read '" + fixturePath("missing.plt") + "': No such file or directory"},
        {"Folder", folderPlt, "cannot read '" + folderPlt + "': a folder, not a regular file"},
        {"UnknownFormat", fixturePath("rectangle.dxf"),
         "'" + fixturePath("rectangle.dxf") +
             "' is not a drawing steptrace-convert reads (.svg, .plt, .hpgl or .hpg)"},
        {"MalformedSvg", fixturePath("malformed.svg"),
         fixturePath("malformed.svg") +
             ": line 4: an end tag that does not match the element it should close"},
        {"NotSvg", fixturePath("notsvg.svg"),
         fixturePath("notsvg.svg") + ": line 1: the root element is <html>, not <svg>"},
        {"MalformedHpgl", fixturePath("malformed.plt"),
         fixturePath("malformed.plt") + ": line 3, command 3 (PD): an odd number of coordinates"},
        {"NothingToDrawSvg", fixturePath("nothing.svg"),
         "'" + fixturePath("nothing.svg") + "' has nothing to draw"},
        {"NothingToDrawHpgl", fixturePath("penup.plt"),
         "'" + fixturePath("penup.plt") + "' has nothing to draw"},
    };
    for (const BadInput& input : cases) {
        EXPECT_EQ(messageOf(input.path), input.message) << input.name;
    }
    std::filesystem::remove(folder);
}

// A drawing is read only from a regular file within the cap, in either format: a device never
// ends (before, /dev/zero was read until the memory ran out), a pipe without a writer would
// block the open, and a file beyond 64 MiB is refused by its size before a byte is read (HPGL
// had no cap at all).
TEST(ConvertErrorsTest, WhatIsNoRegularFileIsRefusedForWhatItIs) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("steptrace-convert-files-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const char* extension : {".svg", ".plt"}) {
        const std::string device = (dir / (std::string("zero") + extension)).string();
        ASSERT_EQ(::symlink("/dev/zero", device.c_str()), 0);
        EXPECT_EQ(messageOf(device), "cannot read '" + device + "': a device, not a regular file");

        const std::string pipe = (dir / (std::string("pipe") + extension)).string();
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        EXPECT_EQ(messageOf(pipe), "cannot read '" + pipe + "': a pipe, not a regular file");

        const std::string huge = (dir / (std::string("huge") + extension)).string();
        std::ofstream{huge};
        ASSERT_EQ(::truncate(huge.c_str(), off_t{1} << 30), 0);
        EXPECT_EQ(messageOf(huge), "cannot read '" + huge + "': larger than 64 MiB");
    }
    std::filesystem::remove_all(dir);
}

// Coordinates of a kilometre and more at 10 steps per mm (HPGL 40 units per mm).
TEST(ConvertErrorsTest, DrawingOutOfReachIsRefused) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "steptrace-far.plt";
    std::ofstream(path) << "IN;PU400000000000,0;PD400000000040,0;\n";
    const std::string message = messageOf(path.string());
    std::filesystem::remove(path);
    EXPECT_EQ(message,
              "the drawing reaches 10000000001 x 0 mm from its origin, too far at 10 steps per mm: "
              "use --fit or fewer --steps-per-mm");
}

// 70,000 pen-down segments of a millimetre need a record each at least.
TEST(ConvertErrorsTest, TooManyRecordsSaysHowManyAndWhatToDo) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "steptrace-zigzag.plt";
    {
        std::ofstream out(path);
        out << "IN;PD";
        for (int i = 0; i < 70000; ++i)
            out << (i % 2) * 40 << ',' << (i / 2) * 40 << (i + 1 < 70000 ? "," : ";\n");
    }
    const std::string message = messageOf(path.string());
    std::filesystem::remove(path);
    std::smatch match;
    ASSERT_TRUE(
        std::regex_match(message, match,
                         std::regex("the drawing needs ([0-9]+),([0-9]{3}) records, more than "
                                    "the 64,770 the record table holds: use a larger "
                                    "--tolerance or a smaller size")))
        << message;
    EXPECT_GE(std::stoi(match[1].str()) * 1000 + std::stoi(match[2].str()), 70000);
}

// Two diagonals of 10 km in a few bytes: refused by the fewest records any plan needs, before
// planning. At 10 steps per mm each diagonal and each pen-up move is 100,000,000 steps, 20,000
// records of at most 5,000 steps: 80,000 in all.
TEST(ConvertErrorsTest, TooManyRecordsIsFoundBeforePlanning) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "steptrace-diagonals.plt";
    std::ofstream(path) << "IN;PU0,0;PD400000000,400000000;PU0,400000000;PD400000000,0;PU;";
    const std::string message = messageOf(path.string());
    std::filesystem::remove(path);
    EXPECT_EQ(message,
              "the drawing needs 80,000 records, more than the 64,770 the record table holds: "
              "use a larger --tolerance or a smaller size");
}

// Circles of r = 10^8 mm on their page: refused by their control points before any is
// flattened; with --fit they are flattened at the fitted size.
TEST(ConvertErrorsTest, HugeCurvesAreRefusedBeforeFlattening) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "steptrace-huge-circles.svg";
    {
        std::ofstream out(path);
        out << "<svg xmlns='http://www.w3.org/2000/svg' width='2e8mm' height='2e8mm' "
               "viewBox='0 0 2e11 2e11'>";
        for (int i = 0; i < 20; ++i)
            out << "<circle cx='1e11' cy='1e11' r='1e11' fill='none' stroke='black'/>";
        out << "</svg>";
    }
    const std::string message = messageOf(path.string());
    convert::ConvertOptions fit;
    fit.fit_mm = std::array<double, 2>{100.0, 100.0};
    const convert::ConvertedPlot fitted = convert::convertDrawing(path.string(), fit);
    std::filesystem::remove(path);
    EXPECT_EQ(message,
              "the drawing reaches 200000000 x 200000000 mm from its origin, too far at 10 "
              "steps per mm: use --fit or fewer --steps-per-mm");
    EXPECT_NEAR(fitted.figures.size_mm[0], 100.0, 0.05);
    EXPECT_NEAR(fitted.figures.size_mm[1], 100.0, 0.05);
    // A circle of 100 mm within 0.1 mm: a few dozen vertices, as for any such circle.
    EXPECT_LT(fitted.figures.records, 1000);
}

// A message quotes the drawing; a control character there is written out, so that the message
// stays one line.
TEST(ConvertErrorsTest, QuotedControlCharactersKeepTheMessageOneLine) {
    try {
        convert::readHpgl("I\nN;", "c.plt", 0.1);
        ADD_FAILURE() << "no error";
    } catch (const convert::ConvertError& error) {
        EXPECT_STREQ(error.what(),
                     "c.plt: line 1, command 1 (I\\x0a): expected a two-letter command, found "
                     "'I\\x0a'");
    }
}

}  // namespace
}  // namespace steptrace::test
