// The GUI thread's event loop for the real-time tests: a QCoreApplication for the whole test
// program, and handling events up to a moment on the steady clock.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "timing/qt/threadedtimer.h"

namespace steptrace::test {

using Clock = std::chrono::steady_clock;

// The threaded timers hand their ticks to the GUI thread's event loop, so the tests need one.
//
// Where it is permitted, the GUI thread runs at a real-time priority, below the axis workers'.
// What the tests time is the timers' timeline; on a machine whose cores are busy with other
// work an ordinary thread waits milliseconds for a core after each wake-up, which is the
// machine's doing. tick_bench measures the timer with an ordinary GUI thread.
//
// One tick goes through before the first test: the first of a process pays for loading the
// code of Qt's event queue and of the thread start from disk, which is no lateness of a timer.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        sched_param param{};
        param.sched_priority = kGuiThreadFifoPriority;
        const bool realTime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
        std::printf("[ realtime ] GUI thread at %s\n",
                    realTime ? "real-time priority" : "normal priority (real-time not permitted)");
        app_ = std::make_unique<QCoreApplication>(argc_, argv_);
        bool ticked = false;
        ThreadedTimer warmUp;
        warmUp.setInterval(1);
        warmUp.setOnTimer([&](TickTimer& self) {
            ticked = true;
            self.setEnabled(false);
        });
        warmUp.setEnabled(true);
        while (!ticked) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    void TearDown() override { app_.reset(); }

private:
    // SCHED_FIFO priority: below the axis workers' (10), above every ordinary thread.
    static constexpr int kGuiThreadFifoPriority = 5;

    int argc_ = 1;
    char name_[16] = "realtime_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
};

inline double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Handles events until `milliseconds` have passed since `start`. The loop sleeps in between:
// a thread that spins loses its place to the other work of a busy machine.
inline void processEventsUntil(Clock::time_point start, double milliseconds) {
    for (double left = milliseconds - millisecondsSince(start); left > 0;
         left = milliseconds - millisecondsSince(start)) {
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(std::ceil(left)), Qt::PreciseTimer, &loop,
                           &QEventLoop::quit);
        loop.exec();
    }
}

}  // namespace steptrace::test
