// The axis step timers: tick timing, step levels, output bytes and limit switches.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "motionrig.h"

namespace steptrace::test {
namespace {

TEST(AxisStepTest, DiagonalMoveEndsOnTheFourthYTick) {
    MotionRig rig;
    rig.load("PD+3,+4;");  // Xsteps 4 after the correction, intervals 17 and 13
    rig.motion.plot_diagram();
    rig.clock.runUntil(1000);

    // Y writes Ydir 8 | step 4; X writes Xdir 0 | step 1; the pen is down (0).
    EXPECT_EQ(rig.trace(),
              dataWrites({{13, 12}, {17, 1}, {26, 8}, {34, 0}, {39, 12}, {51, 1}, {52, 8}}));
    EXPECT_EQ(rig.motion.phase(), RunPhase::Done);
    EXPECT_FALSE(rig.motion.axisTimersArmed());
}

TEST(AxisStepTest, SingleAxisMoveTicksOnlyThatAxis) {
    MotionRig rig;
    rig.load("PD+0,+50;");  // Xsteps 0, Ysteps 51, intervals 0 and 10
    const Record& record = *rig.machine.plot.table.find({1, 1});
    ASSERT_EQ(record.Ysteps, 51);
    ASSERT_EQ(record.Xinterval, 0);
    rig.motion.plot_diagram();
    rig.clock.runUntil(2000);

    std::vector<TraceLine> expected;
    for (int tick = 1; tick <= 51; ++tick) {
        const int stepLevel = tick % 2 == 1 ? 4 : 0;
        expected.push_back({10 * tick, kDataRegister, static_cast<std::uint16_t>(8 | stepLevel)});
    }
    EXPECT_EQ(rig.trace(), expected);
    EXPECT_EQ(rig.motion.phase(), RunPhase::Done);
}

TEST(AxisStepTest, PenUpAtAnotherBaseGoesIntoTheByte) {
    MotionRig rig;
    rig.machine.settings.port_base = 0x278;
    rig.load("PU-1,+0;");  // Xdir 2, pen up
    rig.motion.plot_diagram();
    rig.clock.runUntil(10);

    ASSERT_FALSE(rig.trace().empty());
    EXPECT_EQ(rig.trace().front(), (TraceLine{10, 0x278, 2 | 1 | 16}));
}

struct LimitCase {
    std::string name;
    std::string plot;
    std::uint8_t status;  // status register value from the start
    int firstWrite;       // the first byte written
    int Xdir;             // the record's direction bits afterwards
    int Ydir;
};

class LimitSwitchTest : public testing::TestWithParam<LimitCase> {};

// The poll reads the status at 10 ms, before any axis tick due then (it was made first).
TEST_P(LimitSwitchTest, RewritesTheRecordsDirection) {
    const LimitCase& c = GetParam();
    MotionRig rig;
    rig.bus.setStatus(c.status);
    rig.load(c.plot);
    rig.motion.plot_diagram();
    rig.clock.runUntil(14);

    ASSERT_FALSE(rig.trace().empty());
    EXPECT_EQ(rig.trace().front().value, c.firstWrite);
    const Record& record = *rig.machine.plot.table.find({1, 1});
    EXPECT_EQ(record.Xdir, c.Xdir);
    EXPECT_EQ(record.Ydir, c.Ydir);
}

INSTANTIATE_TEST_SUITE_P(
    Values, LimitSwitchTest,
    testing::Values(LimitCase{"X95TurnsCounterClockwise", "PD-2,+0;", 95, 0 | 1, 0, 8},
                    LimitCase{"X111TurnsClockwise", "PD+2,+0;", 111, 2 | 1, 2, 8},
                    LimitCase{"X239TurnsClockwise", "PD+2,+0;", 239, 2 | 1, 2, 8},
                    LimitCase{"Y63TurnsClockwise", "PD+0,-2;", 63, 8 | 4, 0, 8},
                    LimitCase{"Y255TurnsCounterClockwise", "PD+0,+2;", 255, 0 | 4, 0, 0},
                    LimitCase{"Y239TurnsCounterClockwise", "PD+0,+2;", 239, 0 | 4, 0, 0},
                    LimitCase{"NoSwitchKeepsX", "PD-2,+0;", 0x7F, 2 | 1, 2, 8},
                    LimitCase{"X95LeavesY", "PD+0,+2;", 95, 8 | 4, 0, 8},
                    LimitCase{"Y63LeavesX", "PD-2,+0;", 63, 2 | 1, 2, 8},
                    LimitCase{"Only239TurnsBoth", "PD+2,+2;", 239, 2 | 1, 2, 0}),
    [](const auto& info) { return info.param.name; });

TEST(AxisStepTest, ReversedDirectionHoldsForTheRestOfTheRecord) {
    MotionRig rig;
    rig.load("PD-6,+0;");  // Xdir 2, 7 X ticks every 10 ms
    rig.motion.plot_diagram();
    rig.clock.advanceTo(25);
    rig.bus.setStatus(95);  // read by the poll at 30, before the X tick then
    rig.clock.advanceTo(45);
    rig.bus.setStatus(0x7F);
    rig.clock.runUntil(1000);

    EXPECT_EQ(rig.trace(),
              dataWrites({{10, 3}, {20, 2}, {30, 1}, {40, 0}, {50, 1}, {60, 0}, {70, 1}}));
    EXPECT_EQ(rig.machine.plot.table.find({1, 1})->Xdir, 0);
}

struct DirSetupCase {
    std::string name;
    std::string plot;
    std::vector<std::pair<std::int64_t, std::uint8_t>> status;  // (ms, value) set at that ms
    std::vector<TraceLine> expected;
};

class DirSetupTest : public testing::TestWithParam<DirSetupCase> {};

// With a direction setup time, a write that changes an axis's direction line together with its
// rising step edge goes out in two: first the direction alone (every other line as last
// written), then the tick's own byte. Worked by hand from the traces above (dir setup 0).
TEST_P(DirSetupTest, TheDirectionGoesOutAloneBeforeItsStepEdge) {
    const DirSetupCase& c = GetParam();
    MotionRig rig;
    rig.machine.settings.dir_setup_us = 5;
    rig.load(c.plot);
    rig.motion.plot_diagram();
    for (const auto& [timeMs, value] : c.status) {
        rig.clock.advanceTo(timeMs);
        rig.bus.setStatus(value);
    }
    rig.clock.runUntil(1000);
    EXPECT_EQ(rig.trace(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Traces, DirSetupTest,
    testing::Values(
        // Each X write drops Y's direction line (8) to 0: every rising Y edge after one sets it
        // again first. X's own direction (0) never changes.
        DirSetupCase{"DiagonalMove",
                     "PD+3,+4;",
                     {},
                     dataWrites({{13, 8},
                                 {13, 12},
                                 {17, 1},
                                 {26, 8},
                                 {34, 0},
                                 {39, 8},
                                 {39, 12},
                                 {51, 1},
                                 {52, 8}})},
        // X's first rising edge sets its direction (2) from the register's 0; the switch at 30
        // turns it to 0 on the next rising edge; the falling edges and the rising edges that keep
        // the direction go out as one byte.
        DirSetupCase{"ReversedBySwitch",
                     "PD-6,+0;",
                     {{25, 95}, {45, 0x7F}},
                     dataWrites({{10, 2},
                                 {10, 3},
                                 {20, 2},
                                 {30, 0},
                                 {30, 1},
                                 {40, 0},
                                 {50, 1},
                                 {60, 0},
                                 {70, 1}})}),
    [](const auto& info) { return info.param.name; });

// An axis with nothing to count still looks at the limit switches.
TEST(AxisStepTest, AxisWithoutCountWritesNothingButRewritesDirection) {
    MotionRig rig;
    RecordTable& table = rig.machine.plot.table;
    Record& record = *table.find({1, 1});
    record.Xdir = 0;
    record.Xsteps = 0;
    record.Xinterval = 5;
    record.Ydir = 8;
    record.Ysteps = 3;
    record.Yinterval = 20;
    table.end_position = 1;
    rig.bus.setStatus(111);
    rig.motion.plot_diagram();
    rig.clock.runUntil(1000);

    EXPECT_EQ(rig.trace(), dataWrites({{20, 12}, {40, 8}, {60, 12}}));
    EXPECT_EQ(record.Xdir, 2);
}

TEST(AxisStepTest, StepPhaseCarriesAcrossRecords) {
    MotionRig rig;
    rig.load("PD+2,+0;PD+2,+0;");  // 3 X ticks each
    rig.motion.plot_diagram();
    rig.clock.runUntil(1000);

    EXPECT_EQ(rig.trace(), dataWrites({{10, 1}, {20, 0}, {30, 1}, {40, 0}, {50, 1}, {60, 0}}));
}

TEST(AxisStepTest, StartRaisesThePhasesWithoutWriting) {
    MotionRig rig;
    rig.load("PD+2,+0;");  // 3 X ticks: the run leaves the X step line high
    rig.motion.plot_diagram();
    rig.clock.runUntil(100);
    rig.motion.plot_diagram();
    rig.clock.runUntil(1000);

    // The second run's first tick writes 1 again: no rising edge on the line left high.
    EXPECT_EQ(rig.trace(), dataWrites({{10, 1}, {20, 0}, {30, 1}, {110, 1}, {120, 0}, {130, 1}}));
}

}  // namespace
}  // namespace steptrace::test
