// The HPGL reader: a table of small programs and the polylines they draw, and a table of
// malformed ones and their messages.
#include "convert/hpglreader.h"

#include <gtest/gtest.h>

#include "convert/converterror.h"

namespace steptrace::test {
namespace {

using convert::DrawingMm;
using convert::PolylineMm;

struct DrawCase {
    const char* name;
    const char* hpgl;
    std::vector<PolylineMm> paths;  // worked out by hand at 40 units per mm
};

// A coordinate is its plotter value divided by 40, so 20.5 becomes 0.5125 mm. A path begins where
// the pen stood when it was lowered: after SP1 the second stroke starts at (1, 0), the end of the
// first. IN instead puts the pen back at (0, 0) in absolute mode, so both strokes of that case are
// the same.
const DrawCase kDrawCases[] = {
    {"PenDownDraws", "IN;PU40,80;PD80,80,80,120;PU;", {{{1, 2}, {2, 2}, {2, 3}}}},
    {"RelativeMoves", "IN;PU400,0;PR;PD40,0,0,40;PA;PU0,0;", {{{10, 0}, {11, 0}, {11, 1}}}},
    {"PenUpSplitsPaths", "PD40,0;PU80,0;PD120,0;", {{{0, 0}, {1, 0}}, {{2, 0}, {3, 0}}}},
    {"SpaceSeparatorsSignsAndDecimals", "PU -40 -40\nPD 20.5 -40;", {{{-1, -1}, {0.5125, -1}}}},
    // Each pen is a layer of its own: a change of pen ends the path.
    {"PenChangesSplitPaths", "SP2;PD40,0;SP1;PD80,0;SP0;", {{{0, 0}, {1, 0}}, {{1, 0}, {2, 0}}}},
    {"CommandsWithoutSemicolons", "PU0,0PD40,0PU", {{{0, 0}, {1, 0}}}},
    {"InResetsPenAndMode", "PR;PD40,0;IN;PD40,0;", {{{0, 0}, {1, 0}}, {{0, 0}, {1, 0}}}},
    {"NothingDrawn", "IN;PU100,100;PU0,0;", {}},
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure, not
// its raw bytes.
void PrintTo(const DrawCase& c, std::ostream* out) {
    *out << c.name;
}

class HpglDrawTest : public testing::TestWithParam<DrawCase> {};

TEST_P(HpglDrawTest, ReadsThePolylines) {
    const DrawingMm drawing = convert::readHpgl(GetParam().hpgl, "t.plt", 0.1);
    // The size checks are fatal because the loops index both lists by the same p and i.
    ASSERT_EQ(drawing.paths.size(), GetParam().paths.size());
    for (std::size_t p = 0; p < drawing.paths.size(); ++p) {
        ASSERT_EQ(drawing.paths[p].size(), GetParam().paths[p].size()) << "path " << p;
        for (std::size_t i = 0; i < drawing.paths[p].size(); ++i) {
            // Equal to within 4 units in the last place, which leaves room for rounding in the
            // conversion to mm.
            EXPECT_DOUBLE_EQ(drawing.paths[p][i].x_mm, GetParam().paths[p][i].x_mm);
            EXPECT_DOUBLE_EQ(drawing.paths[p][i].y_mm, GetParam().paths[p][i].y_mm);
        }
    }
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, HpglDrawTest, testing::ValuesIn(kDrawCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ErrorCase {
    const char* name;
    const char* hpgl;
    const char* message;
};

const ErrorCase kErrorCases[] = {
    {"UnknownCommand", "IN;\nPU0,0;\nZZhello;",
     "t.plt: line 3, command 3 (ZZ): unsupported command"},
    {"BadNumber", "IN;PD10,1.2.3;", "t.plt: line 1, command 2 (PD): '1.2.3' is not a number"},
    {"LetterInsteadOfCommand", "IN;PD10,1x0;",
     "t.plt: line 1, command 3 (x0): expected a two-letter command, found 'x0'"},
    {"OddCoordinates", "IN;\n\nPD10,20,30;",
     "t.plt: line 3, command 2 (PD): an odd number of coordinates"},
    {"NotACommand", "IN;12,3;",
     "t.plt: line 1, command 2 (12): expected a two-letter command, found '12'"},
};

void PrintTo(const ErrorCase& c, std::ostream* out) {
    *out << c.name;
}

class HpglErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(HpglErrorTest, NamesLineAndCommand) {
    try {
        convert::readHpgl(GetParam().hpgl, "t.plt", 0.1);
        // Reached only if the reader accepts the program; an exception of another type also fails
        // the test, as GoogleTest reports it.
        FAIL() << "no error";
    } catch (const convert::ConvertError& error) {
        EXPECT_STREQ(error.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HpglErrorTest, testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace steptrace::test
