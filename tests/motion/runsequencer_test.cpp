// The run sequencer: starting, moving from record to record, passing over records that cannot
// tick, and ending at end_position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "motionrig.h"

namespace steptrace::test {
namespace {

std::string repeat(const std::string& record, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += record;
    return text;
}

TEST(RunSequencerTest, EmptyRecordIsPassedOverAndTheRunEndsAtEndPosition) {
    MotionRig rig;
    rig.load("PD+3,+4;PU+0,+0;PD+0,-5;");  // end_position 3
    rig.motion.plot_diagram();
    rig.clock.runUntil(1000);

    // Record 0 ends on Y's 4th tick at 52; record 1 (pen up) writes nothing; record 2 is a
    // Y-only move of 6 ticks (5 + the correction), Ydir 0, whose timer starts a full wait.
    EXPECT_EQ(rig.trace(), dataWrites({{13, 12},
                                       {17, 1},
                                       {26, 8},
                                       {34, 0},
                                       {39, 12},
                                       {51, 1},
                                       {52, 8},
                                       {62, 4},
                                       {72, 0},
                                       {82, 4},
                                       {92, 0},
                                       {102, 4},
                                       {112, 0}}));
    EXPECT_EQ(rig.motion.phase(), RunPhase::Done);
    EXPECT_EQ(rig.machine.plot.table.cursor.index(), 3);
}

// The axis that ended a record starts a full wait; the other finishes the wait it was halted in.
TEST(RunSequencerTest, AxisThatDidNotEndTheRecordFinishesItsWait) {
    MotionRig rig;
    rig.load("PD+3,+4;PD+3,+4;");
    rig.motion.plot_diagram();
    rig.clock.runUntil(1000);

    const std::vector<TraceLine> all = rig.trace();
    ASSERT_EQ(all.size(), 14u);
    const std::vector<TraceLine> second(all.begin() + 7, all.end());
    EXPECT_EQ(second,
              dataWrites({{65, 12}, {68, 0}, {78, 8}, {85, 1}, {91, 12}, {102, 0}, {104, 8}}));
}

TEST(RunSequencerTest, ShorterPlotLoadedOverALongerOneRunsOnlyItsOwnRecords) {
    MotionRig rig;
    rig.load(repeat("PD+1,+0;", 20));
    rig.load(repeat("PU+1,+0;", 5));  // 2 X ticks each, pen up
    rig.motion.plot_diagram();
    rig.clock.runUntil(10000);

    const std::vector<TraceLine> trace = rig.trace();
    EXPECT_EQ(trace.size(), 10u);
    for (const TraceLine& line : trace) EXPECT_EQ(line.value & 16, 16) << line;
    EXPECT_EQ(rig.motion.phase(), RunPhase::Done);
}

struct PassOverCase {
    std::string name;
    std::string plot;
    std::vector<TraceLine> writes;
};

class PassOverTest : public testing::TestWithParam<PassOverCase> {};

TEST_P(PassOverTest, RecordsThatCannotTickNeverStallTheRun) {
    const PassOverCase& c = GetParam();
    MotionRig rig;
    rig.load(c.plot);
    rig.motion.plot_diagram();
    rig.clock.runUntil(10000);

    EXPECT_EQ(rig.trace(), c.writes);
    EXPECT_EQ(rig.motion.phase(), RunPhase::Done);
    EXPECT_FALSE(rig.motion.axisTimersArmed());
}

// "PD+1,+0;" makes X ticks at 10 and 20 (1, 0) from the start; "PD+0,+1;" after it makes Y
// ticks 10 ms after X's last (12, 8).
INSTANTIATE_TEST_SUITE_P(
    Cases, PassOverTest,
    testing::Values(
        PassOverCase{"FirstRecordEmpty", "PU+0,+0;PD+1,+0;", dataWrites({{10, 1}, {20, 0}})},
        PassOverCase{"ElevenEmptyInARow", "PD+1,+0;" + repeat("PU+0,+0;", 11) + "PD+0,+1;",
                     dataWrites({{10, 1}, {20, 0}, {30, 12}, {40, 8}})},
        PassOverCase{"FortyEmptyInARow", "PD+1,+0;" + repeat("PU+0,+0;", 40) + "PD+0,+1;",
                     dataWrites({{10, 1}, {20, 0}, {30, 12}, {40, 8}})},
        PassOverCase{"NegativeCount", "PD+-5,+3;PD+1,+0;", dataWrites({{10, 1}, {20, 0}})},
        PassOverCase{"EmptyLastRecord", "PD+1,+0;PU+0,+0;PU+0,+0;", dataWrites({{10, 1}, {20, 0}})},
        PassOverCase{"OnlyEmptyRecords", "PU+0,+0;PU+0,+0;", {}},
        // The row's last column is 254; the next record is (2, 1), index 255.
        PassOverCase{"EmptyRecordsAcrossARow", repeat("PU+0,+0;", 254) + "PD+1,+0;",
                     dataWrites({{10, 1}, {20, 0}})}),
    [](const auto& info) { return info.param.name; });

TEST(RunSequencerTest, StartDuringARunRestartsFromTheFirstRecord) {
    MotionRig rig;
    rig.load("PD+1,+0;PU+1,+0;");  // X ticks 1, 0 each; the second record pen up
    rig.motion.plot_diagram();
    rig.clock.runUntil(15);  // the first X tick has raised the step line
    rig.motion.plot_diagram();
    rig.clock.runUntil(1000);

    // The restart raises the phase and clears the count: the X wait in progress ends at 20
    // and makes the first tick of record 1 again.
    EXPECT_EQ(rig.trace(), dataWrites({{10, 1}, {20, 1}, {30, 0}, {40, 17}, {50, 16}}));
    EXPECT_EQ(rig.motion.phase(), RunPhase::Done);
}

TEST(RunSequencerTest, StartWithNothingLoadedDoesNothing) {
    MotionRig rig;
    rig.motion.stop();
    rig.motion.plot_diagram();
    rig.clock.runUntil(1000);

    EXPECT_TRUE(rig.trace().empty());
    EXPECT_EQ(rig.motion.phase(), RunPhase::Stopped);
    EXPECT_FALSE(rig.motion.axisTimersArmed());
    EXPECT_FALSE(rig.pollTimer->enabled());
    EXPECT_EQ(rig.machine.plot.table.cursor, (Position{0, 0}));
}

TEST(RunSequencerTest, IntervalsAreNotCutTo16Bits) {
    MotionRig rig;
    RecordTable& table = rig.machine.plot.table;
    Record& record = *table.find({1, 1});
    record.Xsteps = 1;
    record.Xinterval = 70000;  // 4464 if cut to 16 bits
    table.end_position = 1;
    rig.motion.plot_diagram();

    rig.clock.runUntil(69999);
    EXPECT_TRUE(rig.trace().empty());
    rig.clock.runUntil(70000);
    EXPECT_EQ(rig.trace(), dataWrites({{70000, 1}}));
    EXPECT_EQ(rig.motion.phase(), RunPhase::Done);
}

TEST(RunSequencerTest, NextCordArmsTheNextRecordsIntervals) {
    MotionRig rig;
    rig.load("PD+3,+4;PD+0,+2;");
    rig.motion.plot_diagram();
    rig.clock.runUntil(52);  // the 4th Y tick ends record 0

    EXPECT_EQ(rig.machine.plot.table.cursor, (Position{1, 2}));
    EXPECT_EQ(rig.xTimer->interval(), 0u);
    EXPECT_EQ(rig.yTimer->interval(), 10u);
    EXPECT_TRUE(rig.yTimer->enabled());
    EXPECT_EQ(rig.machine.run.Yticks, 0);
    EXPECT_EQ(rig.machine.run.Ydone, 0);
    EXPECT_EQ(rig.motion.phase(), RunPhase::Running);
}

}  // namespace
}  // namespace steptrace::test
