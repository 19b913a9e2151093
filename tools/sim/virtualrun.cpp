// The run loop of steptrace-sim: ticks one at a time, with scheduled events in between.
#include "virtualrun.h"

#include <algorithm>
#include <limits>

#include "motion/scheduledpause.h"

namespace steptrace::sim {

namespace {

constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

}  // namespace

RunEnd runVirtually(const RunSchedule& schedule, VirtualClock& clock, MotionControl& motion,
                    SimulatedBus& bus, const std::function<void()>& afterTick,
                    const std::function<bool()>& nextFile) {
    auto status = schedule.statusChanges.begin();
    auto pause = schedule.pauses.begin();
    bool paused = false;  // the pause in effect is *pause; its resume comes next
    std::int64_t stopAt = schedule.stopAt.value_or(kNever);
    const std::int64_t until = schedule.until.value_or(kNever);
    if (schedule.start) motion.plot_diagram();

    while (true) {
        if (const std::optional<std::string_view> reason = endReason(motion)) {
            if (*reason == "done" && nextFile && nextFile()) continue;
            // A job's next file that did not load stopped the run; a rest write that failed
            // failed it.
            return {clock.now(), endReason(motion).value_or(*reason)};
        }
        const std::int64_t pauseEvent = pause == schedule.pauses.end() ? kNever
                                        : paused                       ? pause->resumeAt
                                                                       : pause->pauseAt;
        const std::int64_t nextEvent =
            std::min({status != schedule.statusChanges.end() ? status->time : kNever, stopAt, until,
                      pauseEvent});
        // A tick due at the event's own millisecond waits: status changes and "stop" at T
        // come before the ticks due at T.
        if (const std::optional<std::int64_t> tick = clock.nextTickTime();
            tick && *tick < nextEvent) {
            clock.step();
            if (afterTick) afterTick();
            continue;
        }
        clock.advanceTo(nextEvent);
        // The cut-off comes before anything else scheduled for its millisecond.
        if (nextEvent == until) return {clock.now(), "until"};
        for (; status != schedule.statusChanges.end() && status->time == nextEvent; ++status) {
            bus.setStatus(status->value);
        }
        // The pause freezes every wait until the pen has settled after the resume, so no tick
        // comes in between; one that the run does not take (it is over) changes nothing.
        if (pauseEvent == nextEvent && !paused) {
            pauseFor(clock, motion, pause->resumeAt - pause->pauseAt, schedule.penSettleMs);
            paused = true;
        } else if (pauseEvent == nextEvent) {
            motion.resume();
            paused = false;
            ++pause;
        }
        if (stopAt == nextEvent) {
            motion.stop();
            stopAt = kNever;
        }
    }
}

}  // namespace steptrace::sim
