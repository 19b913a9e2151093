/*
 * Pairs each pause or resume of the motion with the matching shift of its clock, which is made
 * only once the motion has accepted the request.
 */
#include "motion/scheduledpause.h"

namespace steptrace {

bool pauseOnSchedule(RealTimeSchedule& schedule, MotionControl& motion) {
    if (!motion.pause()) return false;
    schedule.holdTimeline();
    return true;
}

bool resumeOnSchedule(RealTimeSchedule& schedule, MotionControl& motion,
                      std::chrono::milliseconds penSettle) {
    if (!motion.resume()) return false;
    schedule.resumeTimeline(penSettle);
    return true;
}

bool pauseFor(VirtualClock& clock, MotionControl& motion, std::int64_t pauseMs,
              std::int32_t penSettleMs) {
    if (!motion.pause()) return false;
    // A 2000 ms pause with 50 ms to settle moves the waits by 2050 ms.
    clock.delayAll(pauseMs + penSettleMs);
    return true;
}

}  // namespace steptrace
