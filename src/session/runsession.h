// A run on the real-time schedule, from its start to its end: what steptrace-sim --realtime and
// steptrace-plot both drive.
//
// The schedule stands at 0 while the caller prepares the run (the loads, a start from a
// record); start() lets the timeline go and starts the run in one exclusive action. The first
// tick, event or command that finds the run over holds the timeline, so that nothing more is
// released, and the end it found is the run's end. The caller's thread waits in waitForEnd,
// which hands it control every so often (progress, a terminal's questions) outside any lock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "motion/machine.h"
#include "motion/motioncontrol.h"
#include "motion/portaccess.h"
#include "session/jobrun.h"
#include "session/runend.h"
#include "timing/checkedmutex.h"
#include "timing/realtimeschedule.h"

namespace steptrace {

class RunSession {
public:
    // `afterTick`, when set, runs after every tick on the schedule's thread, before the session
    // asks whether the run is over (a travel hands over to its record there).
    RunSession(RealTimeSchedule& schedule, Machine& machine, MotionControl& motion,
               PortAccess& port, std::function<void()> afterTick = {});
    ~RunSession();
    RunSession(const RunSession&) = delete;
    RunSession& operator=(const RunSession&) = delete;

    // Lets the held timeline go from where it stands, starts a new timing report and starts the
    // run with `startRun` ("Start plotter", or a travel to a record).
    void start(const std::function<void()>& startRun);

    // The commands, each from the caller's thread (they take the schedule's exclusive action).
    // Pause: pen up and the timeline held; the time on the timeline it paused at, none when
    // there is no run to pause.
    std::optional<std::int64_t> pause();
    // Resume: pen down, and the timeline goes on once the pen has settled; the time on the
    // timeline it resumed at, none when not paused.
    std::optional<std::int64_t> resume();
    bool paused() const { return paused_; }
    // Stop: the pen goes up (when `liftPen` and the run is not paused with it up already), the
    // step and direction lines keep their levels; then "stop" releases the port. A failed pen-up
    // write goes to the failure report and ends the run "failed".
    void stop(bool liftPen);
    // A job's files run one after another: when one is done the next starts at that very
    // moment, or, at a pen change that waits for the operator, the timeline is held until
    // continueAfterPenChange. Before start().
    void setJob(JobRun* job) { job_ = job; }
    // The pen the run waits for, when it does. Inside an exclusive action.
    std::optional<std::string> penAwaited() const;
    // The operator has put the pen in: the held file starts and the timeline goes on. From the
    // caller's thread; nothing when no pen change holds the run.
    void continueAfterPenChange();
    // Reports a port access of the session's own that failed (inside an exclusive action).
    void setOnFailure(std::function<void(const std::string& message)> onFailure);

    // From the schedule's thread only (an event, a handler): ends the run with `reason` now, as
    // a cut-off does; or ends it if it is over.
    void endWith(std::string_view reason) REQUIRES(schedule_.handlerLock());
    void endIfOver() REQUIRES(schedule_.handlerLock());

    // Waits until the run has ended, calling `every` about each `period` in between, outside
    // every lock; returns the end.
    RunEnd waitForEnd(std::chrono::milliseconds period, const std::function<void()>& every);

    // Whether the run can still go on: running, or paused. Inside an exclusive action.
    bool running() const;

private:
    void finish(std::string_view reason) REQUIRES(schedule_.handlerLock());
    std::optional<std::string_view> reasonToEnd() REQUIRES(schedule_.handlerLock());

    RealTimeSchedule& schedule_;
    Machine& machine_;
    MotionControl& motion_;
    PortAccess& port_;
    std::function<void()> afterTick_;
    std::function<void(const std::string&)> onFailure_;
    JobRun* job_ = nullptr;
    bool penWait_ = false;  // inside exclusive actions: a pen change holds the timeline
    bool paused_ = false;   // only on the caller's thread
    bool failed_ = false;   // inside exclusive actions: a command's own port access failed

    CheckedMutex mutex_;
    std::condition_variable ended_;
    std::optional<RunEnd> end_ GUARDED_BY(mutex_);  // the first end found
};

}  // namespace steptrace
