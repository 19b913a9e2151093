// The HPGL commands beyond the pen and its moves: for each, small programs whose paths were
// worked out by hand (plotter units, 40 to the mm) and that land exactly on the twin.
#include <gtest/gtest.h>

#include <cmath>

#include "convert/converterror.h"
#include "convert/hpglreader.h"
#include "convert/pipeline.h"
#include "twinprobe.h"

namespace steptrace::test {
namespace {

using convert::DrawingMm;
using convert::PolylineMm;
using convert::StepPoint;

// The drawings here reach left of and below HPGL's (0, 0); a plot never goes behind its start,
// so they are plotted this far in from it.
constexpr double kIn_mm = 100.0;

DrawingMm onPaper(const DrawingMm& drawing) {
    return convert::moved(drawing, kIn_mm, kIn_mm);
}

struct CommandCase {
    const char* name;
    const char* hpgl;
    std::vector<PolylineMm> paths;  // mm
};

// Labels use the simplex font's "-": extent -13..13, one stroke from (-9, 0) to (9, 0) on the
// line 9 units above the baseline. SI0.4,0.525 is a body 160 units wide, capitals 210 high: 10
// plotter units per font unit both ways, a cell 240 units wide. The glyph (260 units) is
// centred in its cell, so its stroke runs from 30 to 210 along the baseline, 90 above it.
const CommandCase kCases[] = {
    // State that draws nothing.
    {"IgnoredCommandsDrawNothing",
     "IN;PS4;OP;OI;VS10;FS3;PT0.3;CS0;SS;SP1;PD400,0;",
     {{{0, 0}, {10, 0}}}},
    {"DfEndsRelativeMovesAndLineTypes", "PR;LT2;DF;PD400,0;", {{{0, 0}, {10, 0}}}},
    // Scaling: P1 (0, 0), P2 (4000, 2000), 10 user units each way: a user unit is 400 x 200.
    {"AnisotropicScale", "IP0,0,4000,2000;SC0,10,0,10;PU0,0;PD10,10;", {{{0, 0}, {100, 50}}}},
    {"RelativeMovesInUserUnits",
     "IP0,0,4000,2000;SC0,10,0,10;PU1,1;PR;PD1,1;",
     {{{10, 5}, {20, 10}}}},
    // IP with two values moves P1 and keeps P2 - P1 (400, 400).
    {"IpMovesP1AndP2Together",
     "IP400,400,800,800;IP0,0;SC0,1,0,1;PU0,0;PD1,1;",
     {{{0, 0}, {10, 10}}}},
    // Isotropic: 400 units a user unit; the spare 400 of X shared half and half.
    {"IsotropicScaleCentres", "IP0,0,800,400;SC0,1,0,1,1;PU0,0;PD1,1;", {{{5, 0}, {15, 10}}}},
    {"PointFactorScale", "IP0,0;SC0,2,0,4,2;PD100,100;", {{{0, 0}, {5, 10}}}},
    {"ScaleOffStopsScaling",
     "IP0,0,4000,2000;SC0,10,0,10;SC;PU0,0;PD400,400;",
     {{{0, 0}, {10, 10}}}},
    // Circles and arcs with their chord angle; the pen after CI is back at the centre.
    {"CircleByQuarters",
     "PU400,0;CI400,90;PD400,400;",
     {{{20, 0}, {10, 10}, {0, 0}, {10, -10}, {20, 0}}, {{10, 0}, {10, 10}}}},
    {"ArcAbsolute",
     "PU400,0;PD;AA0,0,90,45;",
     {{{10, 0}, {7.0710678118654755, 7.0710678118654755}, {0, 10}}}},
    {"ArcRelativeClockwise", "PU400,0;PD;AR-400,0,-180,90;", {{{10, 0}, {0, -10}, {-10, 0}}}},
    // An anisotropic scale draws the circle as an ellipse, as a plotter does.
    {"CircleUnderAnisotropicScale",
     "IP0,0,4000,2000;SC0,10,0,10;PU0,0;CI1,90;",
     {{{10, 0}, {0, 5}, {-10, 0}, {0, -5}, {10, 0}}}},
    // Ticks: TL in percent of P2 - P1 (400 x 400 here).
    {"Ticks",
     "IP0,0,4000,4000;PU400,400;TL10,5;XT;YT;",
     {{{10, 20}, {10, 5}}, {{20, 10}, {5, 10}}}},
    // Line types: P2 - P1 (3000, 4000) is 5000 long, 10 % of it a 500-unit pattern.
    {"DashesLiftThePen",
     "IP0,0,3000,4000;LT2,10;PD1000,0;",
     {{{0, 0}, {6.25, 0}}, {{12.5, 0}, {18.75, 0}}}},
    {"DashTurnsACorner", "IP0,0,3000,4000;LT2,10;PD200,0,200,200;", {{{0, 0}, {5, 0}, {5, 1.25}}}},
    {"DotAtEachPatternStart", "IP0,0,3000,4000;LT1,10;PD1000,0;", {{{0, 0}}, {{12.5, 0}}}},
    {"DotOnEachVertex", "LT0;PD400,0,400,400;", {{{0, 0}}, {{10, 0}}, {{10, 10}}}},
    {"LtAloneIsSolidAgain", "LT2;LT;PD4000,0;", {{{0, 0}, {100, 0}}}},
    // Dots: the pen lowered with no move.
    {"PenDownAloneIsADot", "PU400,400;PD;PU;PD400,400;PU;", {{{10, 10}}, {{10, 10}}}},
    // Labels.
    {"Label",
     "PU400,400;SI0.4,0.525;LB-\x03PD;PU;",
     {{{10.75, 12.25}, {15.25, 12.25}}, {{16, 10}}}},
    {"LabelRelativeSize",
     "IP0,0,4000,4200;PU400,400;SR4,5;LB-\x03",
     {{{10.75, 12.25}, {15.25, 12.25}}}},
    {"LabelTurned", "PU400,400;SI0.4,0.525;DI0,1;LB-\x03", {{{7.75, 10.75}, {7.75, 15.25}}}},
    {"LabelTurnedRelative",
     "IP0,0,4000,2000;PU400,400;SI0.4,0.525;DR0,1;LB-\x03",
     {{{7.75, 10.75}, {7.75, 15.25}}}},
    {"LabelSlanted", "PU400,400;SI0.4,0.525;SL1;LB-\x03", {{{13, 12.25}, {17.5, 12.25}}}},
    // LO5: the label's middle on the pen: its 160-unit length and 210-unit height halved.
    {"LabelCentred", "PU400,400;SI0.4,0.525;LO5;LB-\x03", {{{8.75, 9.625}, {13.25, 9.625}}}},
    {"LabelExtraSpace",
     "PU400,400;SI0.4,0.525;ES1;LB--\x03",
     {{{10.75, 12.25}, {15.25, 12.25}}, {{22.75, 12.25}, {27.25, 12.25}}}},
    // CR back to the start of the line, LF down a line of two cap heights (420 units).
    {"LabelNewLine",
     "PU400,400;SI0.4,0.525;LB-\r\n-\x03",
     {{{10.75, 12.25}, {15.25, 12.25}}, {{10.75, 1.75}, {15.25, 1.75}}}},
    {"LabelTerminator", "DT*;PU400,400;SI0.4,0.525;LB-*", {{{10.75, 12.25}, {15.25, 12.25}}}},
    // Without a terminator in the file, a label ends with its line.
    {"LabelToTheLineEnd",
     "PU400,400;SI0.4,0.525;LB-\nPU0,0;PD40,0;",
     {{{10.75, 12.25}, {15.25, 12.25}}, {{0, 0}, {1, 0}}}},
    {"SymbolOnEachPoint", "SI0.4,0.525;SM-;PU400,400;SM;PU0,0;", {{{8.75, 9.625}, {13.25, 9.625}}}},
    {"DfEndsSymbolMode", "SI0.4,0.525;SM-;PU400,400;DF;PU0,0;", {{{8.75, 9.625}, {13.25, 9.625}}}},
    // UC: a grid of 4 x 8 to the body (160 x 320 here: 40 units a grid unit); a pen-down with
    // no move is a dot; the pen then stands a cell (240) further.
    {"UserCharacter",
     "PU400,400;SI0.4,0.8;UC99,4,8,-99,0,-4,99,-99;PD;PU;",
     {{{10, 10}, {14, 18}}, {{14, 14}}, {{16, 10}}}},
    // Scaled and turned at once: user (5, 5) is plotter (2000, 1000); the label is in plotter
    // units, turned a quarter.
    {"AnisotropicScaleAndTurnedLabel",
     "IP0,0,4000,2000;SC0,10,0,10;PU5,5;SI0.4,0.525;DI0,1;LB-\x03PU0,0;PD10,0;",
     {{{47.75, 25.75}, {47.75, 30.25}}, {{0, 0}, {100, 0}}}},
};

void PrintTo(const CommandCase& c, std::ostream* out) {
    *out << c.name;
}

class HpglCommandTest : public testing::TestWithParam<CommandCase> {};

TEST_P(HpglCommandTest, DrawsTheHandWorkedPathsAndLandsOnThem) {
    const DrawingMm drawing = convert::readHpgl(GetParam().hpgl, "t.plt", 0.1);
    const std::vector<PolylineMm>& expected = GetParam().paths;
    ASSERT_EQ(drawing.paths.size(), expected.size());
    for (std::size_t p = 0; p < expected.size(); ++p) {
        ASSERT_EQ(drawing.paths[p].size(), expected[p].size()) << "path " << p;
        for (std::size_t i = 0; i < expected[p].size(); ++i) {
            EXPECT_NEAR(drawing.paths[p][i].x_mm, expected[p][i].x_mm, 1e-9) << p << "/" << i;
            EXPECT_NEAR(drawing.paths[p][i].y_mm, expected[p][i].y_mm, 1e-9) << p << "/" << i;
        }
    }

    convert::ConvertOptions options;
    options.order = convert::PathOrder::Keep;  // the vertices are checked in the reader's order
    const convert::ConvertedPlot converted =
        convert::convertDrawingMm(onPaper(drawing), options, "t.plt");
    const TwinRun run = runOnTwin(converted.plotText, options.speedFactor);
    ASSERT_TRUE(run.complete);
    EXPECT_EQ(run.plotter.x(), kRoomyPlotter.startX);
    EXPECT_EQ(run.plotter.y(), kRoomyPlotter.startY);
    const DrawingMm handWorked = onPaper(DrawingMm{expected});
    EXPECT_EQ(maxVertexError_steps(convert::toSteps(handWorked, options.steps_per_mm), run), 0);
    EXPECT_EQ(converted.figures.paths, static_cast<std::int64_t>(expected.size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, HpglCommandTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a chord angle, a circle of radius 10 mm within 0.1 mm: chords of 2 acos(0.99) =
// 16.22 degrees, so 23 of them, each point on the circle.
TEST(HpglChordTest, CircleWithinTheTolerance) {
    const DrawingMm drawing = convert::readHpgl("CI400;", "t.plt", 0.1);
    ASSERT_EQ(drawing.paths.size(), 1u);
    ASSERT_EQ(drawing.paths[0].size(), 24u);
    for (const convert::PointMm& p : drawing.paths[0]) {
        EXPECT_NEAR(std::hypot(p.x_mm, p.y_mm), 10.0, 1e-9);
    }
}

// The twin's dots: each pen-down piece of length 0 on its path, in steps from the start.
std::vector<StepPoint> dotsOf(const TwinRun& run, const PlotterGeometry& geometry) {
    std::vector<StepPoint> dots;
    for (std::size_t i = 1; i < run.path.size(); ++i) {
        const PathVertex& a = run.path[i - 1];
        const PathVertex& b = run.path[i];
        if (b.penDown && a.x == b.x && a.y == b.y) {
            dots.push_back({b.x - geometry.startX, b.y - geometry.startY});
        }
    }
    return dots;
}

// A dot is the pen lowered and raised where the drawing puts it, with no step between: the
// twin counts no pen-down step, and its dots lie on the hand-worked points (40 HPGL units to
// the mm, 10 steps to the mm). The second and fourth lie above the start, where the pen
// cannot come from the left.
TEST(HpglDotTest, EachDotIsMadeInPlace) {
    const DrawingMm drawing = convert::readHpgl(
        "PU400,400;PD;PU0,400;PD;PU800,396;PD;PU;PU0,4000;PD;PU;PU40,4000;PD40,4400;PU;"
        "PU80,4400;PD;PU;",
        "t.plt", 0.1);
    ASSERT_EQ(drawing.paths.size(), 6u);
    convert::ConvertOptions options;
    options.order = convert::PathOrder::Keep;  // the dots are checked in the reader's order
    const convert::ConvertedPlot converted = convert::convertDrawingMm(drawing, options, "t.plt");
    const TwinRun run = runOnTwin(converted.plotText, 1.0);
    ASSERT_TRUE(run.complete);
    EXPECT_EQ(run.plotter.dots(), 5);
    EXPECT_EQ(run.plotter.penDownSteps(), 100);  // the one stroke, 10 mm
    EXPECT_EQ(dotsOf(run, kRoomyPlotter),
              (std::vector<StepPoint>{{100, 100}, {0, 100}, {200, 99}, {0, 1000}, {20, 1100}}));
}

TEST(HpglIgnoredTest, NamesWhatWasIgnoredAndHowOften) {
    std::vector<std::string> ignored;
    // SP chooses the layer, so it is not ignored.
    convert::readHpgl("IN;SP1;PS4;PD40,0;SP2;VS5;PS0;SP0;", "t.plt", 0.1, &ignored);
    EXPECT_EQ(ignored, (std::vector<std::string>{"PS (2)", "VS (1)"}));
}

struct RefusalCase {
    const char* name;
    const char* hpgl;
    const char* message;
};

const RefusalCase kRefusals[] = {
    {"CommentLine", "IN;\n# a comment\nPD40,0;",
     "t.plt: line 2, command 2 (#): a comment line, which is not HPGL"},
    {"EncodedPolyline", "IN;PE<=_p;",
     "t.plt: line 1, command 2 (PE): encoded polylines (HP-GL/2) "
     "are not read"},
    {"Unknown", "IN;\nRO90;", "t.plt: line 2, command 2 (RO): unsupported command"},
    {"CircleWithoutRadius", "CI;", "t.plt: line 1, command 1 (CI): takes 1 to 2 values"},
    {"FlatScale", "SC0,0,0,10;",
     "t.plt: line 1, command 1 (SC): a scale that maps every point to one"},
    {"IpWithThreeValues", "IP1,2,3;",
     "t.plt: line 1, command 1 (IP): P1 and P2 take 0, 2 or 4 values"},
    {"LineTypeOutOfRange", "LT7;", "t.plt: line 1, command 1 (LT): line types are -6..6"},
    {"LabelOrigin", "LO10;", "t.plt: line 1, command 1 (LO): a label origin 1..9 or 11..19"},
    // Numbers far beyond int's range are refused the same way.
    {"LineTypeFarOutOfRange", "LT22222222222;",
     "t.plt: line 1, command 1 (LT): line types are -6..6"},
    {"ScaleTypeFarOutOfRange", "SC0,1,0,1,22222222222;",
     "t.plt: line 1, command 1 (SC): scaling type 0, 1 or 2"},
    {"LabelOriginFarOutOfRange", "LO22222222222;",
     "t.plt: line 1, command 1 (LO): a label origin 1..9 or 11..19"},
    {"DirectionOfNothing", "DI0,0;", "t.plt: line 1, command 1 (DI): a direction of 0, 0"},
    {"UserCharacterHalfAMove", "UC99,1;", "t.plt: line 1, command 1 (UC): a move without its Y"},
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class HpglRefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(HpglRefusalTest, NamesLineAndCommand) {
    try {
        convert::readHpgl(GetParam().hpgl, "t.plt", 0.1);
        FAIL() << "no error";
    } catch (const convert::ConvertError& error) {
        EXPECT_STREQ(error.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HpglRefusalTest, testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace steptrace::test
