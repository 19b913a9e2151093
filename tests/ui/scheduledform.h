// The main window's timers on the real-time schedule, made and shut down as the program does it,
// for the window tests that run on real time (the X-server and stress tests).
#pragma once

#include <chrono>
#include <memory>

#include "timing/realtimeschedule.h"
#include "timing/ticktimer.h"
#include "ui/mainwindow/tform1.h"

namespace steptrace::ui::test {

// The schedule's timeline stands at 0 until `start`, so that the window sets its timers up
// before any time passes. Made before the window (its timers must go before it) and shut down
// before the window goes, by a `ShutDownFirst` made after the window, so that no handler runs
// while the window and its timers are destroyed.
class ProgramSchedule {
public:
    // Three timers (status poll, X, Y) and the gate the window reaches the machine through.
    FormTimers formTimers() {
        return {schedule_.createTimer(), schedule_.createTimer(), schedule_.createTimer(),
                &schedule_};
    }
    void start() {
        schedule_.exclusive([this] { schedule_.resumeTimeline(std::chrono::microseconds(0)); });
    }
    RealTimeSchedule& schedule() { return schedule_; }

private:
    RealTimeSchedule schedule_{true};
};

class ShutDownFirst {
public:
    explicit ShutDownFirst(ProgramSchedule& schedule) : schedule_(schedule) {}
    ShutDownFirst(const ShutDownFirst&) = delete;
    ShutDownFirst& operator=(const ShutDownFirst&) = delete;
    ~ShutDownFirst() { schedule_.schedule().shutDown(); }

private:
    ProgramSchedule& schedule_;
};

}  // namespace steptrace::ui::test
