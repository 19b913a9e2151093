// A run of the loaded plot on the real-time schedule: the virtual run, released at real times.
#pragma once

#include <functional>

#include "motion/motioncontrol.h"
#include "port/simulatedport.h"
#include "session/runsession.h"
#include "timing/realtimeschedule.h"
#include "virtualrun.h"

namespace steptrace::sim {

// Runs as runVirtually does, with every tick, status change and press at the same point of the
// timeline, until the run is done, stopped, failed, cut off or idle; then the session holds the
// timeline, so that nothing more is released. `progress`, when set, runs about five times a
// second on the caller's thread, inside an exclusive action. `startRun`, when set, starts the
// run instead of (or after) "Start plotter", when the timeline begins: a run from a record.
RunEnd runInRealTime(const RunSchedule& schedule, RunSession& session, RealTimeSchedule& timeline,
                     MotionControl& motion, SimulatedBus& bus,
                     const std::function<void()>& progress = {},
                     const std::function<void()>& startRun = {});

}  // namespace steptrace::sim
