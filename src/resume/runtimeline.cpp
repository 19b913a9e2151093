// The real-time schedule as a run's timeline.
#include "resume/runtimeline.h"

#include <chrono>
#include <utility>

#include "motion/scheduledpause.h"

namespace steptrace {

// Forwards a run's clock, pause, resume and after-tick hook to the real-time schedule, which holds
// the timeline's state; the object itself keeps only a reference to that schedule.
VirtualClock& ScheduleTimeline::clock() {
    return schedule_.clock();
}

bool ScheduleTimeline::pause(MotionControl& motion) {
    return pauseOnSchedule(schedule_, motion);
}

bool ScheduleTimeline::resume(MotionControl& motion, std::int32_t penSettleMs) {
    return resumeOnSchedule(schedule_, motion, std::chrono::milliseconds(penSettleMs));
}

// Passes zero because this path lowers no pen and so has no settling time to wait out.
void ScheduleTimeline::releaseHold() {
    schedule_.resumeTimeline(std::chrono::microseconds(0));
}

void ScheduleTimeline::setAfterTick(std::function<void()> afterTick) {
    schedule_.setAfterTick(std::move(afterTick));
}

}  // namespace steptrace
