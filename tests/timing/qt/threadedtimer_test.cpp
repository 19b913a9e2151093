// The threaded timer: the tick-timer contract in real time, and what only threads can show:
// handlers on the GUI thread, dropped hand-overs, destruction mid-tick, modal loops.
#include "timing/qt/threadedtimer.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <thread>

#include "common/attempts.h"
#include "common/realtimeloop.h"
#include "common/tickcontract.h"
#include "common/timingallowance.h"

namespace steptrace {
namespace {

using test::Clock;
using test::millisecondsSince;
using test::processEventsUntil;

const auto* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new test::QtEnvironment);

// Timers at the axis timers' priority: on a machine busy with other work, a worker at normal
// priority waits milliseconds for a core after each wake-up.
struct RealTimeDriver {
    std::unique_ptr<TickTimer> createTimer() {
        auto timer = std::make_unique<ThreadedTimer>();
        timer->setThreadPriority(ThreadedTimer::ThreadPriority::Highest);
        return timer;
    }
    void runTo(double time) { processEventsUntil(start, time); }
    double now() const { return millisecondsSince(start); }
    static constexpr double kLateness = test::kWaitAllowanceMs;
    static constexpr int kAttempts = test::kRealTimeAttempts;

    Clock::time_point start = Clock::now();
};

INSTANTIATE_TYPED_TEST_SUITE_P(ThreadedTimer, TickContract, RealTimeDriver);

TEST(ThreadedTimer, HandlersRunOnTheGuiThreadOneAtATime) {
    const std::thread::id guiThread = std::this_thread::get_id();
    bool inHandler = false;
    int overlaps = 0;
    int offGuiThread = 0;
    int ticks[2] = {0, 0};
    ThreadedTimer timers[2];
    for (int i = 0; i < 2; ++i) {
        timers[i].setThreadPriority(ThreadedTimer::ThreadPriority::Highest);
        timers[i].setInterval(1);
        timers[i].setOnTimer([&, i](TickTimer&) {
            overlaps += inHandler ? 1 : 0;
            offGuiThread += std::this_thread::get_id() == guiThread ? 0 : 1;
            inHandler = true;
            ++ticks[i];
            // Long enough for the other worker's tick to fall due meanwhile.
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            inHandler = false;
        });
        timers[i].setEnabled(true);
    }
    processEventsUntil(Clock::now(), 300);
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(offGuiThread, 0);
    EXPECT_GT(ticks[0], 20);
    EXPECT_GT(ticks[1], 20);
}

// The next wait begins when the handler returns: a handler that takes 60 ms, and restarts
// its timer on the way, pushes the next tick to 100 + 60 + 100 ms.
TEST(ThreadedTimer, NextWaitBeginsWhenTheHandlerHasReturned) {
    const Clock::time_point start = Clock::now();
    std::vector<double> ticks;
    ThreadedTimer timer;
    timer.setInterval(100);
    timer.setOnTimer([&](TickTimer& self) {
        ticks.push_back(millisecondsSince(start));
        if (ticks.size() == 1) {
            self.setEnabled(false);
            self.setEnabled(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        }
    });
    timer.setEnabled(true);
    processEventsUntil(start, 340);
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_GE(ticks[1] - ticks[0], 160);
}

// A worker hands its tick over while the GUI thread is busy; the timer is stopped before
// the GUI thread gets to it, as by "stop", and started again long after, as by "Start plotter".
TEST(ThreadedTimer, TickHandedOverAndThenStoppedIsDroppedAndItsWaitKept) {
    test::runAttempts(test::kRealTimeAttempts, [] {
        std::vector<double> ticks;
        const Clock::time_point start = Clock::now();
        ThreadedTimer timer;
        timer.setThreadPriority(ThreadedTimer::ThreadPriority::Highest);
        timer.setInterval(20);
        timer.setOnTimer([&](TickTimer&) { ticks.push_back(millisecondsSince(start)); });
        timer.setEnabled(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        timer.setEnabled(false);
        processEventsUntil(start, 250);
        EXPECT_TRUE(ticks.empty());
        // The dropped tick keeps the end of its wait, which passed long ago: the restart ticks at
        // once, and a full interval later again.
        const double restartedAt = millisecondsSince(start);
        timer.setEnabled(true);
        processEventsUntil(start, restartedAt + 20 + 6 * test::kWaitAllowanceMs);
        ASSERT_GE(ticks.size(), 2u) << ::testing::PrintToString(ticks);
        EXPECT_LE(ticks[0], restartedAt + 2 * test::kWaitAllowanceMs);
        EXPECT_GE(ticks[1], ticks[0] + 20);
    });
}

TEST(ThreadedTimer, NoTickAfterStop) {
    int ticks = 0;
    ThreadedTimer timer;
    timer.setInterval(1);
    timer.setOnTimer([&](TickTimer&) { ++ticks; });
    timer.setEnabled(true);
    processEventsUntil(Clock::now(), 50);
    // Busy for a moment, so that a tick is most likely handed over when the stop comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    timer.setEnabled(false);
    const int ticksAtStop = ticks;
    processEventsUntil(Clock::now(), 50);
    EXPECT_GT(ticksAtStop, 0);
    EXPECT_EQ(ticks, ticksAtStop);
}

TEST(ThreadedTimer, DestroyingTickingTimersReturnsPromptlyAndRunsNoHandler) {
    int ticks = 0;
    auto timers = std::make_unique<ThreadedTimer[]>(3);
    for (int i = 0; i < 3; ++i) {
        timers[i].setThreadPriority(i == 0 ? ThreadedTimer::ThreadPriority::Normal
                                           : ThreadedTimer::ThreadPriority::Highest);
        timers[i].setInterval(1);
        timers[i].setOnTimer([&](TickTimer&) { ++ticks; });
        timers[i].setEnabled(true);
    }
    processEventsUntil(Clock::now(), 50);
    // Ticks handed over and waiting for the GUI thread while the timers go.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    const Clock::time_point destroying = Clock::now();
    timers.reset();
    const double destroyMs = millisecondsSince(destroying);
    const int ticksAtDestruction = ticks;
    processEventsUntil(Clock::now(), 30);
    EXPECT_LT(destroyMs, 100);
    EXPECT_GT(ticksAtDestruction, 0);
    EXPECT_EQ(ticks, ticksAtDestruction);
}

// A modal dialog or message box runs its own event loop inside a handler; ticks go on.
TEST(ThreadedTimer, TicksAreHandledInsideANestedEventLoop) {
    int ticks = 0;
    int ticksInNestedLoop = -1;
    ThreadedTimer timer;
    timer.setInterval(10);
    timer.setOnTimer([&](TickTimer&) { ++ticks; });
    timer.setEnabled(true);
    QTimer::singleShot(0, [&] {
        const int before = ticks;
        QEventLoop modal;
        QTimer::singleShot(200, &modal, &QEventLoop::quit);
        modal.exec();
        ticksInNestedLoop = ticks - before;
    });
    processEventsUntil(Clock::now(), 250);
    EXPECT_GT(ticksInNestedLoop, 5);
}

}  // namespace
}  // namespace steptrace
