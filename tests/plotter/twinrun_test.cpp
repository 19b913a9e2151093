// The twin run: the program's motion control driving the plotter model on the virtual clock.
#include "plotter/twinrun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "plot/plotloader.h"

namespace steptrace {
namespace {

Machine loaded(std::string_view plotText) {
    Machine machine;
    machine.settings.activationReset();
    LoadDisplay display;
    commitPlot(preparePlot(plotText, machine.plot.table, machine.settings.speed_factor),
               machine.plot, display);
    return machine;
}

std::int32_t maxX(const TwinRun& run) {
    std::int32_t most = run.path.front().x;
    for (const PathVertex& v : run.path) most = std::max(most, v.x);
    return most;
}

// Worked by hand from the tick rules: a single-axis move of 100 gets 101 ticks, whose rising
// edges are 51 or 50 by the phase carried over; the diagonal 50,50 ends on X's 50th tick, so Y
// makes 49 (25 steps) and carries its pending tick into the next record.
TEST(TwinRun, SquareThenDiagonalsLandWhereTheTickRulesPutThem) {
    const TwinRun run =
        runTwin(loaded("PD+100,+0;PD+0,+100;PD-100,+0;PD+0,-100;PU+50,+50;PD+30,+40;"), {});
    EXPECT_TRUE(run.complete);
    EXPECT_EQ(run.plotter.x(), 4041);
    EXPECT_EQ(run.plotter.y(), 3046);
    EXPECT_EQ(run.plotter.penDownSteps(), 51 + 51 + 50 + 50 + 15 + 20);
    EXPECT_EQ(run.plotter.penUpSteps(), 50);
    EXPECT_EQ(run.plotter.drawBox(), (DrawBox{4000, 3000, 4051, 3051}));
    // 101 ticks of 10 ms four times, 50 of 14, then Y's 40 of 13 starting at once.
    ASSERT_EQ(run.records.size(), 6u);
    EXPECT_EQ(run.records[3].endMs, 4040);
    EXPECT_EQ(run.records[4].endMs, 4040 + 700);
    EXPECT_EQ(run.endMs, 4740 + 39 * 13);
    const std::vector<PathVertex> corners = {{4000, 3000, false, 0},   {4051, 3000, true, 1010},
                                             {4051, 3051, true, 2020}, {4001, 3051, true, 3030},
                                             {4001, 3001, true, 4040}, {4026, 3026, false, 4740},
                                             {4041, 3046, true, 5247}};
    EXPECT_EQ(run.path, corners);
}

TEST(TwinRun, PlusXSwitchReversesTheAxisThroughTheStatusPoll) {
    const TwinRun run = runTwin(loaded("PD+100,+0;"), {8000, 6000, 7990, 3000});
    EXPECT_EQ(run.plotter.switchClosures(), 1);
    // The poll reads the switch within 10 ms, one X tick; the next X tick writes cw.
    EXPECT_GE(maxX(run), 8000);
    EXPECT_LE(maxX(run), 8001);
    const std::int32_t forward = maxX(run) - 7990;
    EXPECT_EQ(run.plotter.x(), 7990 + forward - (51 - forward));
    EXPECT_EQ(run.plotter.lostSteps(), 0);
}

TEST(TwinRun, PlusXPlusYCornerReversesBothAxes) {
    const TwinRun run = runTwin(loaded("PD+60,+60;"), {8000, 6000, 7990, 5990});
    EXPECT_LT(run.plotter.x(), 8000);
    EXPECT_LT(run.plotter.y(), 6000);
    EXPECT_EQ(run.plotter.lostSteps(), 0);
}

// Both axes reach 0 at the same millisecond, so the poll only ever reads 31 (-X and -Y),
// which the program does not react to: the head runs into the hard stops.
TEST(TwinRun, IgnoredCornerRunsIntoTheHardStops) {
    const TwinRun run = runTwin(loaded("PD-200,-200;"), {8000, 6000, 10, 10});
    EXPECT_EQ(run.plotter.x(), -20);
    EXPECT_EQ(run.plotter.y(), -20);
    EXPECT_EQ(run.plotter.lostSteps(), 2 * (100 - 30));
    EXPECT_EQ(run.plotter.switchClosures(), 2);
}

// Starting on the -X switch: the first poll reads 95 before X's first tick, which turns the
// move to +X.
TEST(TwinRun, HeadStartingOnASwitchIsTurnedAwayFromIt) {
    const TwinRun run = runTwin(loaded("PD-10,+0;"), {8000, 6000, 0, 3000});
    EXPECT_EQ(run.plotter.x(), 6);
    EXPECT_EQ(run.plotter.switchClosures(), 0);
}

TEST(TwinRun, NothingLoadedRunsNothing) {
    Machine machine;
    machine.settings.activationReset();
    const TwinRun run = runTwin(machine, {});
    EXPECT_FALSE(run.complete);
    EXPECT_EQ(run.endMs, 0);
    EXPECT_EQ(run.path.size(), 1u);
}

TEST(TwinRun, CutOffStandsAtTheLimit) {
    const TwinRun run = runTwin(loaded("PD+100,+0;"), {}, 105);
    EXPECT_FALSE(run.complete);
    EXPECT_EQ(run.endMs, 105);
    EXPECT_EQ(run.plotter.x(), 4005);  // ticks at 10..100: 10 ticks, 5 rising edges
}

TEST(TwinRun, LeavesTheLoadedMachineAlone) {
    const Machine machine = loaded("PD+100,+0;");
    const Machine before = machine;
    runTwin(machine, {8000, 6000, 7990, 3000});  // reverses X in its own copy of the table
    EXPECT_EQ(*machine.plot.table.find({1, 1}), *before.plot.table.find({1, 1}));
    EXPECT_EQ(machine.plot.table.find({1, 1})->Xdir, 0);
}

// A caller that runs the twin a few ticks at a time gets the run that runTwin gives at once.
TEST(TwinRun, RunInSlicesIsTheSameRun) {
    const Machine machine = loaded("PD+100,+0;PD+0,+100;PU-37,-12;PD+30,+40;PU+0,+0;PD-5,+9;");
    const PlotterGeometry geometry{8000, 6000, 7990, 5990};  // reversals on the way
    for (const std::int64_t until : {TwinRunner::kNoLimit, std::int64_t{1234}}) {
        const TwinRun whole = runTwin(machine, geometry, until);
        TwinRunner runner(machine, geometry);
        std::size_t slices = 0;
        while (!runner.runFor(7, until)) ++slices;
        const TwinRun sliced = runner.takeResult();
        EXPECT_GT(slices, 10u);
        EXPECT_EQ(sliced.path, whole.path);
        EXPECT_EQ(sliced.records, whole.records);
        EXPECT_EQ(sliced.endMs, whole.endMs);
        EXPECT_EQ(sliced.complete, whole.complete);
        EXPECT_EQ(sliced.plotter.x(), whole.plotter.x());
        EXPECT_EQ(sliced.plotter.y(), whole.plotter.y());
    }
}

}  // namespace
}  // namespace steptrace
