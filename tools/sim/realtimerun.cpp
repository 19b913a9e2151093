// The real-time run of steptrace-sim: the schedule releases ticks, scripted changes and presses.
#include "realtimerun.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "motion/scheduledpause.h"

namespace steptrace::sim {

RunEnd runInRealTime(const RunSchedule& schedule, RealTimeSchedule& timeline, MotionControl& motion,
                     SimulatedBus& bus, const std::function<void()>& afterTick,
                     const std::function<void()>& progress, const std::function<void()>& startRun) {
    std::mutex mutex;
    std::condition_variable ended;
    std::optional<RunEnd> end;
    // On the schedule's thread: the first end holds, and the timeline stops with it.
    const auto finish = [&](std::string_view reason) {
        timeline.holdTimeline();
        std::lock_guard lock(mutex);
        if (!end) end = RunEnd{timeline.clockMs(), reason};
        ended.notify_all();
    };
    const auto finishIfOver = [&] {
        if (const std::optional<std::string_view> reason = endReason(motion)) finish(*reason);
    };

    // Events of one millisecond run in the order given, as in the virtual run: the cut-off,
    // then status changes, then pauses and resumes, then "stop".
    if (schedule.until) timeline.at(*schedule.until, [&] { finish("until"); });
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
            finishIfOver();
        });
    }
    timeline.setAfterTick([&] {
        if (afterTick) afterTick();
        finishIfOver();
    });
    // The timeline goes on from where the caller held it, with "Start plotter".
    timeline.exclusive([&] {
        timeline.resumeTimeline(std::chrono::microseconds(0));
        timeline.resetReport();
        if (schedule.start) motion.plot_diagram();
        if (startRun) startRun();
        finishIfOver();
    });

    std::unique_lock lock(mutex);
    while (!ended.wait_for(lock, std::chrono::milliseconds(200), [&] { return end.has_value(); })) {
        if (!progress) continue;
        lock.unlock();
        timeline.exclusive(progress);
        lock.lock();
    }
    return *end;
}

}  // namespace steptrace::sim
