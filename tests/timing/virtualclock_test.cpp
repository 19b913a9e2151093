// The virtual clock: the tick-timer contract to the exact millisecond, and the clock's own
// ordering and stepping rules.
#include "timing/virtualclock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/tickcontract.h"

namespace steptrace {
namespace {

struct VirtualDriver {
    std::unique_ptr<TickTimer> createTimer() { return clock.createTimer(); }
    void runTo(double time) { clock.advanceTo(static_cast<std::int64_t>(time)); }
    double now() const { return static_cast<double>(clock.now()); }
    static constexpr double kLateness = 0;
    static constexpr double kEarliness = 0;
    static constexpr int kAttempts = 1;

    VirtualClock clock;
};

INSTANTIATE_TYPED_TEST_SUITE_P(VirtualClock, TickContract, VirtualDriver);

// Three timers, as the program makes them: the status poll, then X, then Y.
class VirtualClockTest : public ::testing::Test {
protected:
    std::unique_ptr<TickTimer> addTimer(const std::string& name, std::uint32_t interval) {
        std::unique_ptr<TickTimer> timer = clock.createTimer();
        timer->setInterval(interval);
        timer->setOnTimer(
            [this, name](TickTimer&) { log.push_back(name + "@" + std::to_string(clock.now())); });
        timer->setEnabled(true);
        return timer;
    }

    VirtualClock clock;
    std::vector<std::string> log;
};

TEST_F(VirtualClockTest, TimersDueTogetherRunInCreationOrder) {
    const auto poll = addTimer("poll", 10);
    const auto x = addTimer("X", 5);
    const auto y = addTimer("Y", 10);
    clock.runUntil(20);
    EXPECT_EQ(log, (std::vector<std::string>{"X@5", "poll@10", "X@10", "Y@10", "X@15", "poll@20",
                                             "X@20", "Y@20"}));
}

TEST_F(VirtualClockTest, AdvanceStopsBeforeTheTicksDueAtItsTime) {
    const auto x = addTimer("X", 10);
    clock.advanceTo(20);
    EXPECT_EQ(log, std::vector<std::string>{"X@10"});
    EXPECT_EQ(clock.now(), 20);
    EXPECT_EQ(clock.nextTickTime(), 20);
    // An event applied now comes before the tick due now.
    x->setInterval(3);
    clock.runUntil(20);
    EXPECT_EQ(log, (std::vector<std::string>{"X@10", "X@20"}));
    EXPECT_EQ(clock.nextTickTime(), 23);
}

TEST_F(VirtualClockTest, StepRunsTheEarliestTickAndStandsAtItsTime) {
    const auto x = addTimer("X", 7);
    const auto y = addTimer("Y", 4);
    ASSERT_TRUE(clock.step());
    ASSERT_TRUE(clock.step());
    EXPECT_EQ(clock.now(), 7);
    EXPECT_EQ(log, (std::vector<std::string>{"Y@4", "X@7"}));
    x->setEnabled(false);
    y->setEnabled(false);
    EXPECT_FALSE(clock.step());
    EXPECT_EQ(clock.nextTickTime(), std::nullopt);
    EXPECT_EQ(clock.now(), 7);
}

// The run sequencer's pattern: one axis ends a record, stops both timers and starts them
// again; the other axis, halted long past the end of its wait, ticks in the same millisecond.
TEST_F(VirtualClockTest, TimerStartedByAHandlerTicksInTheSameMillisecondWhenDue) {
    const auto x = addTimer("X", 30);
    const auto y = addTimer("Y", 100);
    y->setEnabled(false);
    clock.advanceTo(150);
    x->setOnTimer([&](TickTimer& self) {
        log.push_back("X@" + std::to_string(clock.now()));
        self.setEnabled(false);
        y->setEnabled(true);
    });
    clock.advanceTo(200);
    EXPECT_EQ(log, (std::vector<std::string>{"X@30", "X@60", "X@90", "X@120", "X@150", "Y@150"}));
    EXPECT_EQ(clock.nextTickTime(), 250);
}

TEST(VirtualClock, TicksStayExactOverALongRun) {
    VirtualClock clock;
    std::vector<std::int64_t> fast;
    std::vector<std::int64_t> slow;
    const auto addTimer = [&](std::uint32_t interval, std::vector<std::int64_t>& ticks) {
        std::unique_ptr<TickTimer> timer = clock.createTimer();
        timer->setInterval(interval);
        timer->setOnTimer([&](TickTimer&) { ticks.push_back(clock.now()); });
        timer->setEnabled(true);
        return timer;
    };
    const auto fastTimer = addTimer(7, fast);
    const auto slowTimer = addTimer(65636, slow);
    clock.runUntil(70000);
    ASSERT_EQ(fast.size(), 70000u / 7);
    for (std::size_t i = 0; i < fast.size(); ++i) {
        ASSERT_EQ(fast[i], static_cast<std::int64_t>(7 * (i + 1))) << "tick " << i + 1;
    }
    EXPECT_EQ(slow, std::vector<std::int64_t>{65636});
}

TEST_F(VirtualClockTest, DestroyedTimerNoLongerTicks) {
    auto x = addTimer("X", 10);
    auto y = addTimer("Y", 15);
    clock.advanceTo(12);
    y.reset();
    // A timer may also be destroyed by its own handler.
    x->setOnTimer([&](TickTimer&) {
        log.push_back("X@" + std::to_string(clock.now()));
        x.reset();
    });
    clock.runUntil(100);
    EXPECT_EQ(log, (std::vector<std::string>{"X@10", "X@20"}));
    EXPECT_EQ(clock.nextTickTime(), std::nullopt);
}

TEST_F(VirtualClockTest, TimeCannotGoBackwards) {
    clock.advanceTo(50);
    EXPECT_THROW(clock.advanceTo(49), std::invalid_argument);
    EXPECT_THROW(clock.runUntil(10), std::invalid_argument);
    EXPECT_EQ(clock.now(), 50);
}

}  // namespace
}  // namespace steptrace

namespace steptrace {
namespace {

// A pause at 25 for 100 ms: the running timer's wait (due 30) and the halted timer's (due 40,
// kept while halted) both end 100 ms later; later waits follow from there.
TEST_F(VirtualClockTest, DelayAllFreezesRunningAndHaltedWaits) {
    const auto x = addTimer("X", 10);
    const auto y = addTimer("Y", 20);
    clock.advanceTo(25);
    y->setEnabled(false);
    clock.delayAll(100);
    EXPECT_EQ(clock.waitEnd(*x), 130);
    EXPECT_EQ(clock.waitEnd(*y), 140);
    clock.advanceTo(129);
    EXPECT_EQ(log, (std::vector<std::string>{"X@10", "X@20", "Y@20"}));
    y->setEnabled(true);
    clock.runUntil(150);
    EXPECT_EQ(log, (std::vector<std::string>{"X@10", "X@20", "Y@20", "X@130", "X@140", "Y@140",
                                             "X@150"}));
}

TEST_F(VirtualClockTest, SetWaitEndPlacesTheNextTickOrLetsAStartBeginAFullWait) {
    const auto x = addTimer("X", 10);
    const auto y = addTimer("Y", 10);
    x->setEnabled(false);
    y->setEnabled(false);
    clock.setWaitEnd(*x, 3);
    clock.setWaitEnd(*y, std::nullopt);
    EXPECT_EQ(clock.waitEnd(*y), std::nullopt);
    clock.advanceTo(5);
    x->setEnabled(true);  // its wait ended at 3: it ticks at once
    y->setEnabled(true);  // no wait in progress: a full one from 5
    clock.runUntil(16);
    EXPECT_EQ(log, (std::vector<std::string>{"X@5", "X@15", "Y@15"}));
}

TEST(VirtualClock, WaitEndOfAnotherClocksTimerIsRefused) {
    VirtualClock one;
    VirtualClock other;
    const std::unique_ptr<TickTimer> timer = other.createTimer();
    EXPECT_THROW(one.waitEnd(*timer), std::invalid_argument);
}

}  // namespace
}  // namespace steptrace
