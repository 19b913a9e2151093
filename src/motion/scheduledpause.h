// Pausing and resuming a run on the real-time schedule. The pen lifts and the timeline stops in
// one step between two ticks, so no tick can come between them; on resume the pen comes down
// and the timeline goes on once the pen has settled. The time held and the settle time shift
// the rest of the run, as they shift the twin's.
#pragma once

#include <chrono>

#include "motion/motioncontrol.h"
#include "timing/realtimeschedule.h"
#include "timing/virtualclock.h"

namespace steptrace {

// Only from a handler, an event or an exclusive action of `schedule` (wrap other calls in
// schedule.exclusive). False, with nothing written and the timeline untouched, when there is
// no run to pause or no pause to resume.
bool pauseOnSchedule(RealTimeSchedule& schedule, MotionControl& motion)
    REQUIRES(schedule.handlerLock());
bool resumeOnSchedule(RealTimeSchedule& schedule, MotionControl& motion,
                      std::chrono::milliseconds penSettle) REQUIRES(schedule.handlerLock());

// A pause whose length is known beforehand (a scripted one), on a clock that goes on: the pen
// lifts and every wait in progress ends `pauseMs` + `penSettleMs` later, so that the run goes
// on at the resume, `pauseMs` from now, once the pen has settled, exactly as after a held
// timeline. The resume itself is motion.resume() at that time. False, with nothing changed,
// when there is no run to pause.
bool pauseFor(VirtualClock& clock, MotionControl& motion, std::int64_t pauseMs,
              std::int32_t penSettleMs);

}  // namespace steptrace
