// The simulated plotter: steps on rising edges, pen, switches, hard stops.
#include "plotter/plottermodel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace steptrace {
namespace {

// Writes the bytes in order.
void writeAll(PlotterModel& plotter, std::initializer_list<int> bytes) {
    for (int byte : bytes) plotter.dataWritten(static_cast<std::uint8_t>(byte));
}

TEST(PlotterModel, StartsAtItsStartWithAllSwitchesOpen) {
    PlotterModel plotter;
    EXPECT_EQ(plotter.x(), 4000);
    EXPECT_EQ(plotter.y(), 3000);
    EXPECT_EQ(plotter.status(), 127);
    EXPECT_EQ(plotter.dataRegister(), 0);
    EXPECT_TRUE(plotter.penDown());  // the data register is 0: pen line low
    EXPECT_FALSE(plotter.drawBox());
}

struct EdgeCase {
    const char* name;
    std::initializer_list<int> bytes;
    int dx, dy;
    int penDownSteps, penUpSteps;
};

// Only a rising edge of a step line steps, in the direction of the same write; the other
// axis's write drops the line without a step.
TEST(PlotterModel, StepsOnRisingEdgesInTheDirectionOfTheSameWrite) {
    const EdgeCase cases[] = {
        {"X rise, ccw: +X", {1}, 1, 0, 1, 0},
        {"X rise, cw: -X", {3}, -1, 0, 1, 0},
        {"Y rise, cw: +Y", {12}, 0, 1, 1, 0},
        {"Y rise, ccw: -Y", {4}, 0, -1, 1, 0},
        {"X held high: one step", {1, 1, 1}, 1, 0, 1, 0},
        {"X toggled: a step per rise", {1, 0, 1, 0, 1}, 3, 0, 3, 0},
        {"Y write drops X: falling edge only", {1, 12, 1}, 2, 1, 3, 0},
        {"direction changed while high: no step", {1, 3}, 1, 0, 1, 0},
        {"falling edge with cw direction: no step", {1, 2}, 1, 0, 1, 0},
        {"pen up steps", {17, 16, 17}, 2, 0, 0, 2},
        {"pen of the stepping write decides", {1, 16, 17, 0, 1}, 3, 0, 2, 1},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        PlotterModel plotter;
        writeAll(plotter, c.bytes);
        EXPECT_EQ(plotter.x() - 4000, c.dx);
        EXPECT_EQ(plotter.y() - 3000, c.dy);
        EXPECT_EQ(plotter.penDownSteps(), c.penDownSteps);
        EXPECT_EQ(plotter.penUpSteps(), c.penUpSteps);
        EXPECT_EQ(plotter.lostSteps(), 0);
    }
}

struct SwitchCase {
    std::int32_t x, y;
    int status;
    std::uint8_t closed;
};

// A dot is the pen lowered by a write and raised again with no step between; the register's
// 0 at start is no lowering, and a step while down makes a stroke, not a dot.
TEST(PlotterModel, CountsADotWhereThePenWentDownAndUpInPlace) {
    struct DotCase {
        const char* name;
        std::initializer_list<int> bytes;
        int dots;
    };
    // Each case starts one step right of the start, reached with the pen up, where the pen
    // has not touched the paper.
    const std::initializer_list<int> awayFromTheStart = {16, 17, 16};
    const DotCase cases[] = {
        {"down and up", {16, 0, 16}, 1},
        {"down, a falling step line, up", {16 | 1, 0, 16}, 1},
        {"down with a direction change, up", {16, 2, 16}, 1},
        {"up again", {16}, 0},
        {"down, a step, up", {16, 0, 1, 16}, 0},
        {"the step comes with the lowering", {16, 1, 16}, 0},
        {"down and up twice in one place, as a pause does", {16, 0, 16, 0, 16}, 1},
        {"two dots a pen-up step apart", {16, 0, 16, 17, 1, 17}, 2},
        {"lowered again where a line ended", {16, 0, 1, 17, 1, 17}, 0},
        {"down and never up", {16, 0}, 0},
    };
    for (const DotCase& c : cases) {
        SCOPED_TRACE(c.name);
        PlotterModel plotter;
        writeAll(plotter, awayFromTheStart);
        writeAll(plotter, c.bytes);
        EXPECT_EQ(plotter.dots(), c.dots);
        EXPECT_EQ(plotter.drawBox().has_value(), c.dots > 0 || plotter.penDownSteps() > 0);
    }
    PlotterModel plotter;
    writeAll(plotter, awayFromTheStart);
    writeAll(plotter, {16, 0, 16});
    EXPECT_EQ(plotter.drawBox(), (DrawBox{4001, 3000, 4001, 3000}));

    // The register's 0 at the start holds the pen down there: lowering it there again adds
    // no ink.
    PlotterModel atTheStart;
    writeAll(atTheStart, {16, 0, 16});
    EXPECT_EQ(atTheStart.dots(), 0);
}

TEST(PlotterModel, SwitchesCloseAtAndBeyondTheirEndsAndCombineBitByBit) {
    const SwitchCase cases[] = {
        {4000, 3000, 127, 0},
        {1, 1, 127, 0},
        {7999, 5999, 127, 0},
        {0, 3000, 95, kSwitchMinusX},
        {-20, 3000, 95, kSwitchMinusX},
        {8000, 3000, 111, kSwitchPlusX},
        {8020, 3000, 111, kSwitchPlusX},
        {4000, 0, 63, kSwitchMinusY},
        {4000, 6000, 255, kSwitchPlusY},
        {8000, 6000, 239, kSwitchPlusX | kSwitchPlusY},
        {0, 0, 31, kSwitchMinusX | kSwitchMinusY},
        {0, 6000, 223, kSwitchMinusX | kSwitchPlusY},
        {8000, 0, 47, kSwitchPlusX | kSwitchMinusY},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y);
        PlotterModel plotter({8000, 6000, c.x, c.y});
        EXPECT_EQ(plotter.status(), c.status);
        EXPECT_EQ(plotter.closedSwitches(), c.closed);
    }
}

TEST(PlotterModel, HardStopTwentyStepsBeyondTheSwitchLosesSteps) {
    PlotterModel plotter({100, 100, 2, 50});
    for (int i = 0; i < 30; ++i) writeAll(plotter, {3, 2});  // 30 steps towards -X
    EXPECT_EQ(plotter.x(), -20);
    EXPECT_EQ(plotter.lostSteps(), 8);
    EXPECT_EQ(plotter.penDownSteps(), 22);  // lost steps count nowhere else
    EXPECT_EQ(plotter.drawBox(), (DrawBox{-20, 50, 2, 50}));
}

TEST(PlotterModel, CountsClosuresFromOpenToClosedOnly) {
    PlotterModel plotter({100, 100, 0, 50});  // starts on the -X switch: not a closure
    writeAll(plotter, {1, 0, 3, 2, 3, 2});    // off the switch, back on, one beyond
    EXPECT_EQ(plotter.x(), -1);
    EXPECT_EQ(plotter.switchClosures(), 1);
    writeAll(plotter, {1, 0, 1, 0, 3});  // off, back on
    EXPECT_EQ(plotter.switchClosures(), 2);
}

TEST(PlotterModel, HomeReturnsTheHeadAndKeepsTheCounts) {
    PlotterModel plotter;
    writeAll(plotter, {1, 0, 1});
    plotter.home();
    EXPECT_EQ(plotter.x(), 4000);
    EXPECT_EQ(plotter.penDownSteps(), 2);
    plotter.setGeometry({500, 400, 10, 20});
    EXPECT_EQ(plotter.x(), 10);
    EXPECT_EQ(plotter.y(), 20);
    EXPECT_EQ(plotter.penDownSteps(), 0);
}

}  // namespace
}  // namespace steptrace
