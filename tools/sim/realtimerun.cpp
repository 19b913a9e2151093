// The real-time run of steptrace-sim: the schedule releases ticks, scripted changes and presses.
#include "realtimerun.h"

#include <chrono>

#include "motion/scheduledpause.h"
#include "session/runsession.h"

namespace steptrace::sim {

RunEnd runInRealTime(const RunSchedule& schedule, RealTimeSchedule& timeline, Machine& machine,
                     MotionControl& motion, PortAccess& port, SimulatedBus& bus,
                     const RealTimeHooks& hooks) {
    RunSession session(timeline, machine, motion, port, hooks.afterTick);
    session.setJob(hooks.job);
    // Events of one millisecond run in the order given, as in the virtual run: the cut-off,
    // then status changes, then pauses and resumes, then "stop".
    if (schedule.until) timeline.at(*schedule.until, [&] { session.endWith("until"); });
    for (const StatusChange& change : schedule.statusChanges) {
        timeline.at(change.time, [&bus, value = change.value] { bus.setStatus(value); });
    }
    // A scripted pause, as the virtual run makes it: the timeline goes on, every wait is
    // pushed back by the pause and the pen-settle time.
    for (const PausePair& pause : schedule.pauses) {
        timeline.at(pause.pauseAt, [&timeline, &motion, pause, settle = schedule.penSettleMs] {
            pauseFor(timeline.clock(), motion, pause.resumeAt - pause.pauseAt, settle);
        });
        timeline.at(pause.resumeAt, [&motion] { motion.resume(); });
    }
    if (schedule.stopAt) {
        timeline.at(*schedule.stopAt, [&] {
            motion.stop();
            session.endIfOver();
        });
    }
    // The timeline goes on from where the caller held it, with "Start plotter".
    session.start([&] {
        if (schedule.start) motion.plot_diagram();
        if (hooks.startRun) hooks.startRun();
    });
    const RunEnd end = session.waitForEnd(std::chrono::milliseconds(200), [&] {
        if (hooks.progress) timeline.exclusive(hooks.progress);
    });
    timeline.shutDown();
    return end;
}

}  // namespace steptrace::sim
