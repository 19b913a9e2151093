// How a run ended, said the same way by every tool that runs a plot.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "motion/motioncontrol.h"

namespace steptrace {

// The end of a run: when, on the run's timeline, and why.
struct RunEnd {
    std::int64_t time = 0;    // ms on the timeline
    std::string_view reason;  // "done", "stopped", "failed", "idle" or "until"
};

// Why the run is over, from the phase it stands in: "done" (it reached the plot's end),
// "stopped" ("stop" was pressed), "failed" (a port access failed and stopped everything) or
// "idle" (no axis timer can tick any more, so nothing can move again); none while it can go on,
// paused included. "until", a run cut off by a tool, is the tool's to say.
std::optional<std::string_view> endReason(const MotionControl& motion);

}  // namespace steptrace
