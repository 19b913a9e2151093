// Pause, resume, a travel outside the plot, and a start from a record: what each writes.
#include <gtest/gtest.h>

#include <vector>

#include "motionrig.h"

namespace steptrace::test {
namespace {

// The typical move: Y ticks at 13, 26, 39, 52 and X at 17, 34, 51 (worked out by hand from
// the tick rules). Paused at 30, resumed at 100 with the pen settling for 50 ms: the pen
// lifts at 30 over the last byte (8 | 16), drops at 100 (8), and every later tick comes
// 100 - 30 + 50 = 120 ms late.
TEST(PauseTest, PauseLiftsThePenAndResumeShiftsTheRestOfTheRun) {
    MotionRig rig;
    rig.load("PD+3,+4;");
    rig.motion.plot_diagram();
    rig.clock.advanceTo(30);
    ASSERT_TRUE(rig.motion.pause());
    EXPECT_TRUE(rig.motion.paused());
    rig.clock.delayAll(100 - 30 + 50);
    rig.clock.advanceTo(100);
    ASSERT_TRUE(rig.motion.resume());
    rig.clock.runUntil(1000);
    EXPECT_EQ(rig.trace(), dataWrites({{13, 12},
                                       {17, 1},
                                       {26, 8},
                                       {30, 24},
                                       {100, 8},
                                       {154, 0},
                                       {159, 12},
                                       {171, 1},
                                       {172, 8}}));
    EXPECT_EQ(rig.motion.phase(), RunPhase::Done);
}

// A tick that still reaches a paused run (a schedule that did not freeze) writes nothing.
TEST(PauseTest, PausedRunIgnoresTicksAndOnlyARunCanPause) {
    MotionRig rig;
    rig.load("PD+3,+4;");
    EXPECT_FALSE(rig.motion.pause());
    EXPECT_FALSE(rig.motion.resume());
    rig.motion.plot_diagram();
    ASSERT_TRUE(rig.motion.pause());
    EXPECT_FALSE(rig.motion.pause());
    rig.clock.runUntil(1000);
    EXPECT_EQ(rig.trace(), dataWrites({{0, 16}}));
    rig.motion.stop();
    EXPECT_FALSE(rig.motion.resume());
}

// A travel of one X move of 3 ticks from phase 1 (steps at ticks 1 and 3), then the plot from
// its second record (a Y move of 2, which the loader makes 3 ticks) with X's phase at 0: the
// first write is the start byte with the pen up, then record 2's ticks every 10 ms.
TEST(PauseTest, TravelThenStartAtARecordRunsFromThere) {
    MotionRig rig;
    rig.load("PD+3,+0;PD+0,+2;");
    Record move;
    move.pen_bits = 16;
    move.Xsteps = 3;
    move.Xinterval = 5;
    rig.motion.travel({move}, 1, 1);
    rig.clock.runUntil(100);
    EXPECT_EQ(rig.motion.phase(), RunPhase::Done);
    RunState state;
    state.Xphase = 0;
    state.Yphase = 1;
    state.output_value = 1;
    rig.motion.startAt(Position{1, 2}, state);
    rig.clock.runUntil(1000);
    EXPECT_EQ(rig.trace(),
              dataWrites({{5, 17}, {10, 16}, {15, 17}, {100, 17}, {110, 12}, {120, 8}, {130, 12}}));
    EXPECT_EQ(rig.motion.phase(), RunPhase::Done);
}

}  // namespace
}  // namespace steptrace::test
