// The travel plan, checked by replaying its ticks on a register of its own: every rising edge
// of a step line is a step, the start byte written afterwards must raise nothing.
#include "resume/travelplan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace steptrace {
namespace {

struct Replay {
    std::int32_t x = 0, y = 0;  // steps moved
    std::uint8_t data = 0;      // the register
    std::int32_t extraSteps = 0;
};

// Tick by tick, as the axis handlers write: dir | level | pen, with the phase alternating.
Replay replay(const TravelPlan& plan, std::uint8_t dataNow, std::uint8_t dataAfter) {
    Replay r;
    r.data = dataNow;
    std::int32_t phase[2] = {plan.Xphase, plan.Yphase};
    for (const Record& record : plan.records) {
        EXPECT_EQ(record.pen_bits, 16);
        EXPECT_TRUE(record.Xsteps == 0 || record.Ysteps == 0) << "one axis per move";
        const bool isX = record.Xsteps > 0;
        const std::int32_t ticks = isX ? record.Xsteps : record.Ysteps;
        for (std::int32_t t = 0; t < ticks; ++t) {
            std::int32_t& p = phase[isX ? 0 : 1];
            const std::uint8_t stepBit = isX ? 1 : 4;
            const std::uint8_t level = p == 1 ? stepBit : 0;
            p = 1 - p;
            const std::uint8_t byte =
                static_cast<std::uint8_t>((isX ? record.Xdir : record.Ydir) | level | 16);
            if (level != 0 && (r.data & stepBit) == 0) {
                if (isX)
                    r.x += record.Xdir == 2 ? -1 : 1;
                else
                    r.y += record.Ydir == 8 ? 1 : -1;
            }
            r.data = byte;
        }
    }
    r.extraSteps = ((dataAfter & 1) && !(r.data & 1)) + ((dataAfter & 4) && !(r.data & 4));
    return r;
}

TEST(TravelPlan, LandsExactlyAndTheStartByteRaisesNothing) {
    const std::int32_t distances[] = {0, 1, -1, 2, -3, 17, -40};
    const std::uint8_t bytes[] = {0, 1, 4, 3, 12, 16, 17, 20, 8, 2};
    for (const std::int32_t dx : distances) {
        for (const std::int32_t dy : distances) {
            for (const std::uint8_t now : bytes) {
                for (const std::uint8_t after : bytes) {
                    const TravelPlan plan = planTravel(dx, dy, now, after);
                    const Replay r = replay(plan, now, after);
                    const std::string where = "dx " + std::to_string(dx) + " dy " +
                                              std::to_string(dy) + " now " + std::to_string(now) +
                                              " after " + std::to_string(after);
                    ASSERT_EQ(r.x, dx) << where;
                    ASSERT_EQ(r.y, dy) << where;
                    ASSERT_EQ(r.extraSteps, 0) << where;
                    ASSERT_LE(plan.records.size(), 3u) << where;
                }
            }
        }
    }
}

// Worked by hand: 3 steps +X from a low line take 5 ticks from phase 1; a Y line that must
// end raised with nowhere to go after X moved steps out and back (1 tick up from phase 1, then
// 2 ticks down: lower, raise).
TEST(TravelPlan, ThereAndBackWhenAnIdleAxisMustEndRaised) {
    const TravelPlan plan = planTravel(3, 0, 0, 4);
    ASSERT_EQ(plan.records.size(), 3u);
    EXPECT_EQ(plan.records[0].Xsteps, 5);
    EXPECT_EQ(plan.records[0].Xdir, 0);
    EXPECT_EQ(plan.records[1].Ysteps, 1);
    EXPECT_EQ(plan.records[1].Ydir, 8);
    EXPECT_EQ(plan.records[2].Ysteps, 2);
    EXPECT_EQ(plan.records[2].Ydir, 0);
    EXPECT_EQ(plan.Xphase, 1);
    EXPECT_EQ(plan.Yphase, 1);
    EXPECT_TRUE(planTravel(0, 0, 4, 4).records.empty());
}

}  // namespace
}  // namespace steptrace
