// The path recorder: steps folded into straight pieces, written step by step into the plotter.
#include "plotter/pathrecorder.h"

#include <gtest/gtest.h>

#include <string>

namespace steptrace {
namespace {

// Steps as letters: X/x one step +X/-X, Y/y +Y/-Y, with the pen down; the same after 'u'
// with the pen up, after 'd' down again; '|' marks a boundary; '.' lowers the pen and raises
// it in place (a dot).
std::vector<PathVertex> recorded(const PlotterGeometry& geometry, const std::string& steps) {
    PlotterModel plotter(geometry);
    // The clock stands still at 0, so the cases compare only positions and pen, and the time in
    // each expected vertex is 0.
    PathRecorder recorder(plotter, [] { return std::int64_t{0}; });
    plotter.setStepObserver(&recorder);
    std::uint8_t pen = 0;
    // One letter is two writes, because only a rising edge steps: the step line has to drop before
    // the next letter can raise it again. The mask ~5 clears bits 0 and 2, the X and Y step lines,
    // and keeps direction and pen. With the pen down, 'x' writes 3, then 2.
    const auto pulse = [&](std::uint8_t lines) {
        plotter.dataWritten(pen | lines);                                    // rising edge
        plotter.dataWritten(static_cast<std::uint8_t>(pen | (lines & ~5)));  // falling, no step
    };
    for (const char c : steps) {
        switch (c) {
            case 'X':
                pulse(kXStepLine);
                break;
            case 'x':
                pulse(kXStepLine | kXDirectionLine);
                break;
            case 'Y':
                // The direction lines have opposite senses: high means -X on one axis but +Y on
                // the other.
                pulse(kYStepLine | kYDirectionLine);
                break;
            case 'y':
                pulse(kYStepLine);
                break;
            case 'u':
                // Nothing is written here; the pen bit goes out with the next pulse. That is why
                // "ud|" gives no piece.
                pen = kPenLine;
                break;
            case 'd':
                pen = 0;
                break;
            case '|':
                recorder.markBoundary();
                break;
            case '.':
                // These writes ignore `pen` and leave the pen line high, so '.' fits after 'u',
                // where `pen` agrees with that.
                plotter.dataWritten(kPenLine);
                plotter.dataWritten(0);
                plotter.dataWritten(kPenLine);
                break;
        }
    }
    // Ends the piece still running, so that its last vertex is in the path. After a closing '|' it
    // adds nothing.
    recorder.markBoundary();
    return recorder.path();
}

struct RecorderCase {
    const char* name;
    PlotterGeometry geometry;
    std::string steps;
    std::vector<PathVertex> path;  // worked by hand
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name when it
// reports the parameter.
void PrintTo(const RecorderCase& c, std::ostream* os) {
    *os << c.name;
}

class PathRecorderCases : public testing::TestWithParam<RecorderCase> {};

TEST_P(PathRecorderCases, KeepsOneVertexPerStraightPiece) {
    const RecorderCase& c = GetParam();
    EXPECT_EQ(recorded(c.geometry, c.steps), c.path);
}

constexpr PlotterGeometry kMiddle{1000, 1000, 100, 100};

// Each path opens with the start, and each later vertex ends a piece and tells whether the pen was
// down along it. "XYXYX" makes three X and two Y steps with no reversal, hence one piece to
// 103,102. In "yyYX" the piece to 100,98 ends at the turn, and Y then X lead to 101,99.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathRecorderCases,
    testing::Values(
        RecorderCase{"StraightRun", kMiddle, "XXX", {{100, 100, false, 0}, {103, 100, true, 0}}},
        RecorderCase{"DotIsAPenDownPieceOfLengthZero",
                     kMiddle,
                     "uX.X",
                     {{100, 100, false, 0},
                      {101, 100, false, 0},
                      {101, 100, true, 0},
                      {102, 100, false, 0}}},
        RecorderCase{
            "StaircaseIsOnePiece", kMiddle, "XYXYX", {{100, 100, false, 0}, {103, 102, true, 0}}},
        RecorderCase{
            "PenChangeEndsThePiece",
            kMiddle,
            "XXuXXdy",
            {{100, 100, false, 0}, {102, 100, true, 0}, {104, 100, false, 0}, {104, 99, true, 0}}},
        RecorderCase{"XReversalEndsThePiece",
                     kMiddle,
                     "XYXxx",
                     {{100, 100, false, 0}, {102, 101, true, 0}, {100, 101, true, 0}}},
        RecorderCase{"YReversalEndsThePiece",
                     kMiddle,
                     "yyYX",
                     {{100, 100, false, 0}, {100, 98, true, 0}, {101, 99, true, 0}}},
        RecorderCase{"BoundaryEndsThePieceOnlyAfterMovement",
                     kMiddle,
                     "||XX||XY|",
                     {{100, 100, false, 0}, {102, 100, true, 0}, {103, 101, true, 0}}},
        // At the hard stop -X steps are lost and leave no trace.
        RecorderCase{
            "LostStepsAreNoPath",
            {1000, 1000, -20, 100},
            "xxXxX",
            {{-20, 100, false, 0}, {-19, 100, true, 0}, {-20, 100, true, 0}, {-19, 100, true, 0}}},
        RecorderCase{"NoStepsNoPiece", kMiddle, "ud|", {{100, 100, false, 0}}}),
    [](const testing::TestParamInfo<RecorderCase>& info) { return info.param.name; });

TEST(PathRecorder, StampsEachVertexWhenItsPieceEnds) {
    PlotterModel plotter(kMiddle);
    std::int64_t now = 5;
    // Captured by reference, so that each later assignment to `now` moves the recorder's clock.
    PathRecorder recorder(plotter, [&] { return now; });
    plotter.setStepObserver(&recorder);
    plotter.dataWritten(kXStepLine);
    now = 17;
    // Drops the X line so that the next write is a rising edge. The step at 5 is not stamped with
    // its own time: its vertex gets 17, when the pen change ends the piece.
    plotter.dataWritten(0);
    plotter.dataWritten(kXStepLine | kPenLine);  // the pen lifts: the first piece ends now
    now = 30;
    // Nothing else would end the pen-up piece; its vertex takes 30 from here, though its step came
    // at 17.
    recorder.markBoundary();
    EXPECT_EQ(recorder.path(),
              (std::vector<PathVertex>{
                  {100, 100, false, 5}, {101, 100, true, 17}, {102, 100, false, 30}}));
}

}  // namespace
}  // namespace steptrace
