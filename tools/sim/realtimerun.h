// A run of the loaded plot on the real-time schedule: the virtual run, released at real times.
#pragma once

#include <functional>

#include "motion/machine.h"
#include "motion/motioncontrol.h"
#include "motion/portaccess.h"
#include "port/simulatedport.h"
#include "session/jobrun.h"
#include "session/runend.h"
#include "timing/realtimeschedule.h"
#include "virtualrun.h"

namespace steptrace::sim {

// What a real-time run calls besides the schedule's own events.
struct RealTimeHooks {
    std::function<void()> afterTick;  // after every tick, on the schedule's thread
    JobRun* job = nullptr;            // a job's files, run one after another
    std::function<void()> progress;   // about five times a second, inside an exclusive action
    std::function<void()> startRun;   // instead of (or after) "Start plotter": a record's travel
};

// Runs as runVirtually does, on a session of the timeline, with every tick, status change and
// press at the same point of the timeline, until the run is done, stopped, failed, cut off or
// idle; then the timeline is shut down, so that nothing more is released.
RunEnd runInRealTime(const RunSchedule& schedule, RealTimeSchedule& timeline, Machine& machine,
                     MotionControl& motion, PortAccess& port, SimulatedBus& bus,
                     const RealTimeHooks& hooks);

}  // namespace steptrace::sim
