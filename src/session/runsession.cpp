// A run on the real-time schedule, from its start to its end.
#include "session/runsession.h"

#include "motion/scheduledpause.h"

namespace steptrace {

namespace {

// Drives a run on the schedule: commands enter through exclusive actions and ticks through the
// after-tick callback, and both look for the end with endIfOver. That asks reasonToEnd, which may
// first move a job on to its next file, and passes a reason to finish. There the timeline is held,
// the first end is stored under mutex_ and waitForEnd is woken. penWait_ and failed_ take
// precedence over what the motion itself reports.
constexpr std::int32_t kPenUp = kPenLine;  // the pen bit of the output byte

}  // namespace

RunSession::RunSession(RealTimeSchedule& schedule, Machine& machine, MotionControl& motion,
                       PortAccess& port, std::function<void()> afterTick)
    : schedule_(schedule),
      machine_(machine),
      motion_(motion),
      port_(port),
      afterTick_(std::move(afterTick)) {
    // The schedule runs it after each tick, with its lock held.
    schedule_.setAfterTick([this]() REQUIRES(schedule_.handlerLock()) {
        if (afterTick_) afterTick_();
        endIfOver();
    });
}

RunSession::~RunSession() {
    // The callback captures this, so it must be gone before the session's members are.
    schedule_.setAfterTick({});
}

void RunSession::setOnFailure(std::function<void(const std::string& message)> onFailure) {
    onFailure_ = std::move(onFailure);
}

void RunSession::start(const std::function<void()>& startRun) {
    schedule_.exclusive([&]() REQUIRES(schedule_.handlerLock()) {
        schedule_.resumeTimeline(std::chrono::microseconds(0));
        schedule_.resetReport();
        startRun();
        // A start that arms no axis may already count as "idle", so the end is looked for here and
        // not left to a later tick.
        endIfOver();
    });
}

bool RunSession::running() const {
    // penWait_ is asked before the motion, because a file held at a pen change has not been
    // started and the motion alone could read as over.
    return !failed_ && (penWait_ || !endReason(motion_));
}

std::optional<std::string> RunSession::penAwaited() const {
    if (!penWait_ || !job_) return std::nullopt;
    return job_->penAwaited();
}

void RunSession::continueAfterPenChange() {
    schedule_.exclusive([&]() REQUIRES(schedule_.handlerLock()) {
        if (!penWait_ || !running()) return;
        penWait_ = false;
        schedule_.resumeTimeline(std::chrono::microseconds(0));
        job_->startLoaded();
        endIfOver();
    });
}

std::optional<std::int64_t> RunSession::pause() {
    std::optional<std::int64_t> at;
    schedule_.exclusive([&]() REQUIRES(schedule_.handlerLock()) {
        paused_ = running() && pauseOnSchedule(schedule_, motion_);
        if (paused_) at = schedule_.clockMs();
        endIfOver();
    });
    return at;
}

std::optional<std::int64_t> RunSession::resume() {
    std::optional<std::int64_t> at;
    schedule_.exclusive([&]() REQUIRES(schedule_.handlerLock()) {
        const bool resumed = resumeOnSchedule(
            schedule_, motion_, std::chrono::milliseconds(machine_.settings.pen_settle_ms));
        if (resumed) at = schedule_.clockMs();
        endIfOver();
    });
    paused_ = false;
    return at;
}

void RunSession::stop(bool liftPen) {
    schedule_.exclusive([&]() REQUIRES(schedule_.handlerLock()) {
        if (!running()) return;
        const std::int32_t output = machine_.run.output_value;
        try {
            // Only the pen bit is added to the last output byte, so the other lines stay as they
            // were; with the bit already set there is nothing to write.
            if (liftPen && !paused_ && !penWait_ && (output & kPenUp) == 0) {
                port_.outPort(machine_.settings.port_base,
                              static_cast<std::uint16_t>(output | kPenUp));
            }
        } catch (const PortError& error) {
            // reasonToEnd tests failed_ first, so the run ends "failed" even though the motion is
            // stopped just below.
            failed_ = true;
            if (onFailure_) onFailure_(error.what());
        }
        motion_.stop();
        // Must be cleared before endIfOver, since reasonToEnd finds no end while a pen change is
        // pending.
        penWait_ = false;
        endIfOver();
    });
}

void RunSession::endIfOver() {
    if (const std::optional<std::string_view> reason = reasonToEnd()) finish(*reason);
}

// Why the run ends now, if it does; a job's file that is done hands over to the next one
// first, and a pen change holds the run without ending it.
std::optional<std::string_view> RunSession::reasonToEnd() {
    if (failed_) return "failed";
    if (penWait_) return std::nullopt;
    std::optional<std::string_view> reason = endReason(motion_);
    // A loop, because a file just started may be done at once, and the next is then due at the
    // same moment.
    while (reason == "done" && job_) {
        const NextFile next = job_->startNext();
        if (next == NextFile::PenChange) {
            penWait_ = true;
            schedule_.holdTimeline();
            return std::nullopt;
        }
        reason = endReason(motion_);
        // After the last file the motion can still read "done", and without this break the loop
        // would ask for a next file forever. The reason is read again first, so that a failed
        // load, which stops the motion, does not pass as "done".
        if (next == NextFile::Over) break;
    }
    return reason;
}

void RunSession::endWith(std::string_view reason) {
    finish(reason);
}

void RunSession::finish(std::string_view reason) {
    schedule_.holdTimeline();
    CheckedLock lock(mutex_);
    // Later ticks or commands may find the run over again; the first time and reason stand.
    if (!end_) end_ = RunEnd{schedule_.clockMs(), reason};
    ended_.notify_all();
}

RunEnd RunSession::waitForEnd(std::chrono::milliseconds period,
                              const std::function<void()>& every) {
    CheckedLock lock(mutex_);
    while (!end_) {
        const auto deadline = std::chrono::steady_clock::now() + period;
        // Waiting again for the same deadline absorbs spurious wakeups, so `every` is not called
        // early.
        while (!end_ && lock.waitUntil(ended_, deadline) == std::cv_status::no_timeout) {
        }
        if (end_ || !every) continue;
        // finish needs this mutex to store an end while `every` runs; the outer loop tests end_
        // again after relocking, so a notification sent meanwhile is not lost.
        lock.unlock();
        every();
        lock.lock();
    }
    return *end_;
}

}  // namespace steptrace
