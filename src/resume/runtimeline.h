// The timeline a run's ticks follow, as the commands that pause a run and start it from a
// record see it: the real-time schedule in the program, a virtual clock in tests.
#pragma once

#include <cstdint>
#include <functional>

#include "motion/motioncontrol.h"
#include "timing/realtimeschedule.h"
#include "timing/virtualclock.h"

namespace steptrace {

class RunTimeline {
public:
    virtual ~RunTimeline() = default;

    // The clock that runs the run's timers. Only inside the gate's actions and after-tick calls.
    virtual VirtualClock& clock() = 0;
    // Lifts the pen and holds the timeline in one step, so that no tick comes between them;
    // false, with nothing done, when there is no run to pause. Only inside the gate's actions.
    virtual bool pause(MotionControl& motion) = 0;
    // Lowers the pen and goes on with the timeline once the pen has settled; false when not
    // paused. Only inside the gate's actions.
    virtual bool resume(MotionControl& motion, std::int32_t penSettleMs) = 0;
    // Goes on with a held timeline without touching the run (which a caller ended). Only
    // inside the gate's actions.
    virtual void releaseHold() = 0;
    // Called after every tick, on the ticks' thread, where the clock may be touched.
    virtual void setAfterTick(std::function<void()> afterTick) = 0;
};

// The program's timeline: the real-time schedule.
class ScheduleTimeline final : public RunTimeline {
public:
    explicit ScheduleTimeline(RealTimeSchedule& schedule) : schedule_(schedule) {}

    // Only inside the schedule's exclusive actions and after-tick calls, as the interface says;
    // the marks let the compiler hold callers that know the schedule to it.
    VirtualClock& clock() override REQUIRES(schedule_.handlerLock());
    bool pause(MotionControl& motion) override REQUIRES(schedule_.handlerLock());
    bool resume(MotionControl& motion, std::int32_t penSettleMs) override
        REQUIRES(schedule_.handlerLock());
    void releaseHold() override REQUIRES(schedule_.handlerLock());
    void setAfterTick(std::function<void()> afterTick) override;

private:
    RealTimeSchedule& schedule_;
};

}  // namespace steptrace
