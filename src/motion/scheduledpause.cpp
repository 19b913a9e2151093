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

}  // namespace steptrace
