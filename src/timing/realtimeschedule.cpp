// The real-time schedule: one thread releases the virtual clock's ticks at their real times.
#include "timing/realtimeschedule.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace steptrace {
namespace {

using std::chrono::duration_cast;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// SCHED_FIFO priority of the schedule's thread: above every ordinary thread, below the kernel's
// own interrupt threads (50), as audio and CNC programs choose.
constexpr int kFifoPriority = 10;
// A tick released more than this late counts as a shift in the report.
constexpr auto kShiftWorthReporting = milliseconds(1);
// The wake-up lead: never less (the hold absorbs small wake-up delays) and never more (the
// hold is a busy wait, and its cost grows with it).
constexpr auto kMinLead = microseconds(20);
constexpr auto kMaxLead = microseconds(400);
// The longest the thread runs without a real block before it takes one: a fifth of the
// real-time run limit (100 ms), so that a run of late ticks never comes near it.
constexpr auto kMaxRunWithoutBlock = milliseconds(20);
// The sleep it then takes: long enough to be a real sleep (the deadline lies ahead), short
// enough to cost the timeline little.
constexpr auto kBlockPause = microseconds(50);

// The times the calling thread has blocked: every real sleep or wait counts, a wait whose
// deadline had already passed does not.
long voluntarySwitches() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

}  // namespace

RealTimeSchedule::RealTimeSchedule(bool held)
    : origin_(Clock::now()), held_(held), heldSince_(origin_) {
    thread_ = std::thread([this] { runThread(); });
    CheckedLock lock(mutex_);
    while (!priorityAsked_) lock.wait(wake_);
}

RealTimeSchedule::~RealTimeSchedule() {
    shutDown();
}

void RealTimeSchedule::shutDown() {
    {
        CheckedLock lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    holdLowLatency(false);
}

std::unique_ptr<TickTimer> RealTimeSchedule::createTimer() {
    CheckedLock lock(mutex_);
    return clock_.createTimer();
}

std::int64_t RealTimeSchedule::timelineMs() const {
    CheckedLock lock(mutex_);
    return presentMs();
}

std::int64_t RealTimeSchedule::presentMs() const {
    const Clock::time_point now = held_ ? heldSince_ : Clock::now();
    return duration_cast<milliseconds>(now - origin_ - shift_).count();
}

void RealTimeSchedule::holdTimeline() {
    if (held_) return;
    held_ = true;
    heldSince_ = Clock::now();
}

void RealTimeSchedule::resumeTimeline(std::chrono::microseconds delay) {
    if (!held_) return;
    held_ = false;
    shift_ += Clock::now() - heldSince_ + delay;
    ++generation_;
    wake_.notify_all();
}

// The action is applied at the timeline's present, but never past a tick still to be released:
// a late tick is then released after the action, as the twin would run it had the action come
// just before it.
void RealTimeSchedule::exclusive(const std::function<void()>& action) {
    {
        CheckedLock lock(mutex_);
        std::int64_t at = presentMs();
        if (const std::optional<std::int64_t> due = clock_.nextTickTime()) {
            at = std::min(at, *due);
        }
        if (at > clock_.now()) {
            clock_.advanceTo(at);
        }
        action();
        ++generation_;
    }
    wake_.notify_all();
}

void RealTimeSchedule::at(std::int64_t timeMs, std::function<void()> action) {
    {
        CheckedLock lock(mutex_);
        const auto later = std::upper_bound(
            events_.begin(), events_.end(), timeMs,
            [](std::int64_t time, const Event& event) { return time < event.timeMs; });
        events_.insert(later, {timeMs, std::move(action)});
    }
    wake_.notify_all();
}

void RealTimeSchedule::setAfterTick(std::function<void()> afterTick) {
    CheckedLock lock(mutex_);
    afterTick_ = std::move(afterTick);
}

TimingReport RealTimeSchedule::report() const {
    CheckedLock lock(mutex_);
    TimingReport report;
    report.ticks = ticks_;
    report.lateP50Us = lateness_.percentileUs(0.50);
    report.lateP99Us = lateness_.percentileUs(0.99);
    report.lateMaxUs = lateness_.maxUs();
    report.shifts = shifts_;
    report.behindUs = duration_cast<microseconds>(shift_ - reportShiftBase_).count();
    report.priority = priority_ != nullptr ? priority_->status() : finalPriority_;
    return report;
}

void RealTimeSchedule::resetReport() {
    lateness_.clear();
    ticks_ = 0;
    shifts_ = 0;
    reportShiftBase_ = shift_;
}

RealTimeSchedule::Clock::time_point RealTimeSchedule::deadlineOf(std::int64_t dueMs) const {
    return origin_ + shift_ + milliseconds(dueMs);
}

void RealTimeSchedule::runThread() {
    const RealTimePriority priority(kFifoPriority);
    // Wake-ups as exact as the kernel can make them.
    prctl(PR_SET_TIMERSLACK, 1UL);
    blockCheckedAt_ = Clock::now();
    voluntarySwitches_ = voluntarySwitches();

    CheckedLock lock(mutex_);
    priority_ = &priority;
    priorityAsked_ = true;
    wake_.notify_all();
    while (!stopping_) {
        // A held timeline is not even looked at, so that its timers can be set up without
        // the lock before it starts.
        if (held_) {
            holdLowLatency(false);
            lock.wait(wake_);
            continue;
        }
        std::optional<std::int64_t> due = clock_.nextTickTime();
        // An event comes before the ticks due at its millisecond.
        const bool eventFirst = !events_.empty() && (!due || events_.front().timeMs <= *due);
        if (eventFirst) due = std::max(events_.front().timeMs, clock_.now());
        if (!due) {
            holdLowLatency(false);
            lock.wait(wake_);
            continue;
        }
        holdLowLatency(true);
        if (pauseIfUnblocked()) continue;
        const Clock::time_point deadline = deadlineOf(*due) + extraDelay_;
        const Clock::time_point wakeAt = deadline - lead_;
        if (Clock::now() < wakeAt) {
            // Anything an exclusive action changes wakes the thread to look again.
            if (lock.waitUntil(wake_, wakeAt) == std::cv_status::timeout) {
                updateLead(Clock::now() - wakeAt);
            }
            continue;
        }
        if (Clock::now() < deadline) {
            // Hold until the due time without the lock, so that commands are not kept waiting;
            // look again if one came meanwhile.
            const std::uint64_t generation = generation_;
            lock.unlock();
            while (Clock::now() < deadline) {
            }
            lock.lock();
            if (generation != generation_ || stopping_) continue;
        }
        if (eventFirst) {
            runEvent();
        } else {
            release(*due);
        }
    }
    finalPriority_ = priority.status();
    priority_ = nullptr;
}

// Late ticks are released without a wait, and a wait for a deadline already passed does not
// block: after a stall the thread could run on until the real-time run limit stops it. Every
// kMaxRunWithoutBlock it looks whether it has blocked meanwhile, and sleeps briefly if not.
// Returns whether it slept (the lock was let go, so the caller looks again).
bool RealTimeSchedule::pauseIfUnblocked() {
    const Clock::time_point now = Clock::now();
    if (now - blockCheckedAt_ < kMaxRunWithoutBlock) return false;
    const long switches = voluntarySwitches();
    const bool blocked = switches != voluntarySwitches_;
    if (!blocked) {
        mutex_.unlock();
        std::this_thread::sleep_for(kBlockPause);
        mutex_.lock();
    }
    voluntarySwitches_ = voluntarySwitches();
    blockCheckedAt_ = Clock::now();
    return !blocked;
}

void RealTimeSchedule::runEvent() {
    Event event = std::move(events_.front());
    events_.erase(events_.begin());
    const std::int64_t timeMs = std::max(event.timeMs, clock_.now());
    // A late event moves the timeline back as a late tick does.
    shift_ += std::max(Clock::now() - deadlineOf(timeMs), Clock::duration::zero());
    clock_.advanceTo(timeMs);
    event.action();
}

// Releases the earliest due tick, one tick and no more: the next is looked up afresh, because
// the handler may start and stop timers.
void RealTimeSchedule::release(std::int64_t dueMs) {
    const Clock::duration late =
        std::max(Clock::now() - deadlineOf(dueMs), Clock::duration::zero());
    lateness_.add(duration_cast<microseconds>(late).count());
    ++ticks_;
    extraDelay_ = Clock::duration::zero();
    // The rest of the timeline moves back by the lateness, so every later tick keeps its
    // distance from this one: none comes less than an interval after its timer's last tick.
    shift_ += late;
    if (late > kShiftWorthReporting) ++shifts_;
    clock_.step();
    if (afterTick_) afterTick_();
}

// The lead follows three quarters of the recent wake-up delays: most wake-ups then come before
// the deadline and only hold briefly, and a slow one costs little lateness.
void RealTimeSchedule::updateLead(Clock::duration oversleep) {
    oversleeps_[oversleepCount_++ % oversleeps_.size()] = std::max(oversleep, Clock::duration{});
    const std::size_t n = std::min(oversleepCount_, oversleeps_.size());
    std::array<Clock::duration, 32> recent = oversleeps_;
    const auto quantile = recent.begin() + static_cast<std::ptrdiff_t>(n * 3 / 4);
    std::nth_element(recent.begin(), quantile, recent.begin() + static_cast<std::ptrdiff_t>(n));
    lead_ = std::clamp<Clock::duration>(*quantile + microseconds(10), kMinLead, kMaxLead);
}

// Like cyclictest: while the file is open with 0 written, the processor stays out of the idle
// states whose wake-up would make every tick late. Only permitted to root; quietly skipped
// elsewhere.
void RealTimeSchedule::holdLowLatency(bool hold) {
    if (hold == lowLatencyHeld_) return;
    lowLatencyHeld_ = hold;
    if (!hold) {
        if (latencyFd_ >= 0) ::close(latencyFd_);
        latencyFd_ = -1;
        return;
    }
    const int fd = ::open("/dev/cpu_dma_latency", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    const std::int32_t zero = 0;
    if (::write(fd, &zero, sizeof zero) != sizeof zero) {
        ::close(fd);
        return;
    }
    latencyFd_ = fd;
}

}  // namespace steptrace
