// The threaded timer: the tick-timer contract in real time, and what only threads can show:
// handlers on the GUI thread, dropped hand-overs, destruction mid-tick, modal loops.
#include "platform/qt/threadedtimer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <thread>

#include "common/tickcontract.h"

namespace steptrace {
namespace {

using Clock = std::chrono::steady_clock;

// The ticks reach their handlers through the GUI thread's event loop, so the tests need one.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override { app_ = std::make_unique<QCoreApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[12] = "timer_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
};

const auto* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Handles events until `milliseconds` have passed since `start`.
void processEventsUntil(Clock::time_point start, double milliseconds) {
    for (double left = milliseconds - millisecondsSince(start); left > 0;
         left = milliseconds - millisecondsSince(start)) {
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(std::ceil(left)), Qt::PreciseTimer, &loop,
                           &QEventLoop::quit);
        loop.exec();
    }
}

struct RealTimeDriver {
    std::unique_ptr<TickTimer> createTimer() { return std::make_unique<ThreadedTimer>(); }
    void runTo(double time) { processEventsUntil(start, time); }
    double now() const { return millisecondsSince(start); }
    // Generous, for a loaded machine; a tick is normally well under a millisecond late.
    static constexpr double kLateness = 25;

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
        timers[i].setThreadPriority(TickTimer::ThreadPriority::Highest);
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
// the GUI thread gets to it.
TEST(ThreadedTimer, TickHandedOverAndThenStoppedIsDropped) {
    std::vector<double> ticks;
    const Clock::time_point start = Clock::now();
    ThreadedTimer timer;
    timer.setInterval(20);
    timer.setOnTimer([&](TickTimer&) { ticks.push_back(millisecondsSince(start)); });
    timer.setEnabled(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    timer.setEnabled(false);
    processEventsUntil(start, 250);
    EXPECT_TRUE(ticks.empty());
    // The dropped tick leaves no wait in progress: a restart waits a full interval.
    const double restartedAt = millisecondsSince(start);
    timer.setEnabled(true);
    processEventsUntil(start, restartedAt + 60);
    ASSERT_FALSE(ticks.empty());
    EXPECT_GE(ticks.front(), restartedAt + 20);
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
        timers[i].setThreadPriority(i == 0 ? TickTimer::ThreadPriority::Normal
                                           : TickTimer::ThreadPriority::Highest);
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
