// How a run ended.
#include "session/runend.h"

namespace steptrace {

std::optional<std::string_view> endReason(const MotionControl& motion) {
    switch (motion.phase()) {
        case RunPhase::Done:
            return "done";
        case RunPhase::Stopped:
            return "stopped";
        case RunPhase::Failed:
            return "failed";
        case RunPhase::Paused:
            return std::nullopt;
        case RunPhase::Idle:
        case RunPhase::Running:
            break;
    }
    // The status poll may tick on, but without an armed axis nothing can move again.
    if (!motion.axisTimersArmed()) return "idle";
    return std::nullopt;
}

}  // namespace steptrace
