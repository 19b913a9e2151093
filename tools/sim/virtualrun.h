// A run of the loaded plot on the virtual clock, with the operator's presses and the limit
// switches scheduled at virtual milliseconds.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "motion/motioncontrol.h"
#include "options.h"
#include "port/simulatedport.h"
#include "session/runend.h"
#include "timing/virtualclock.h"

namespace steptrace::sim {

struct RunSchedule {
    bool start = false;                       // press "Start plotter" at virtual time 0
    std::vector<StatusChange> statusChanges;  // in time order
    std::optional<std::int64_t> stopAt;       // ms at which "stop" is pressed
    std::optional<std::int64_t> until;        // ms at which the run is cut off; none: never
    std::vector<PausePair> pauses;            // in time order
    std::int32_t penSettleMs = 0;             // after each resume, before the run goes on
};

// Runs from the clock's present time (0) until the run is done, stopped, failed (a port access),
// cut off at `until` ("until"), or idle: no axis timer can tick any more. A pause
// lifts the pen and freezes the whole timeline until its resume and the pen has settled.
// `afterTick`, when set, is called after every tick. `nextFile`, when set, is called when the
// run is done: it may start a job's next file at that moment, and the run goes on while it
// returns true.
RunEnd runVirtually(const RunSchedule& schedule, VirtualClock& clock, MotionControl& motion,
                    SimulatedBus& bus, const std::function<void()>& afterTick = {},
                    const std::function<bool()>& nextFile = {});

}  // namespace steptrace::sim
