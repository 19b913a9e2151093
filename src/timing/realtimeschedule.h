// The real run's clock: the twin's virtual clock, released tick by tick at real times.
//
// Every timer of the program is a timer of one virtual clock, and one thread releases their
// ticks in the clock's order, one at a time, each at its due time on the real clock: the run is
// the twin's run, with only time shifted. The thread sleeps until shortly before a tick is due
// and holds until the due time, on an absolute deadline of the monotonic clock. A tick released
// late shifts the whole remaining timeline by its lateness, so that no later tick comes early,
// none is bunched up behind it, and the order never changes. The lateness of every tick is
// measured and reported.
//
// A thread at a real-time priority must block now and then: the kernel demotes or kills one
// that runs too long without (realtimepriority.h). The thread blocks while it waits for a tick,
// but a run of late ticks is released back to back, so the thread takes a short real sleep
// wherever it has not blocked for a while.
//
// The tick handlers run on the schedule's thread, where nothing else of the program runs; all
// other code reaches the machine state through `exclusive` (HandlerGate), so that no two of
// them ever overlap. Where the system permits it, the thread runs at a real-time priority and
// keeps the processor out of deep idle states while ticks are pending.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "timing/checkedmutex.h"
#include "timing/handlergate.h"
#include "timing/latenesshistogram.h"
#include "timing/realtimepriority.h"
#include "timing/ticktimer.h"
#include "timing/virtualclock.h"

namespace steptrace {

// How a run kept its schedule: what a user reads to trust the preview's time.
struct TimingReport {
    std::uint64_t ticks = 0;     // ticks released
    std::int64_t lateP50Us = 0;  // lateness of a tick against its due time: median, µs
    std::int64_t lateP99Us = 0;  // 99th percentile, µs
    std::int64_t lateMaxUs = 0;  // the latest tick, µs
    std::uint64_t shifts = 0;    // ticks that shifted the timeline by more than 1 ms
    std::int64_t behindUs = 0;   // how far the timeline has shifted: the run's lag behind the twin
    PriorityStatus priority;     // what the thread runs at when the report is made
};

class RealTimeSchedule final : public HandlerGate {
public:
    // The timeline starts at 0 now; or, `held`, stands at 0 until resumeTimeline (to prepare a
    // run, such as a headless tool's loads, before its time begins). The thread has asked for
    // its real-time priority by the time the schedule is made.
    explicit RealTimeSchedule(bool held = false);
    // Shuts the schedule down. The timers made here must be destroyed before it, and either
    // after shutDown or inside `exclusive`, so that none is destroyed under a running handler.
    ~RealTimeSchedule() override;
    RealTimeSchedule(const RealTimeSchedule&) = delete;
    RealTimeSchedule& operator=(const RealTimeSchedule&) = delete;

    // A timer on the schedule's clock; its handler runs on the schedule's thread. Set timers up
    // while the timeline is held, or inside `exclusive`.
    std::unique_ptr<TickTimer> createTimer() EXCLUDES(mutex_);
    // Stops the thread (and waits for a handler under way): nothing is released after it.
    void shutDown() EXCLUDES(mutex_);

    void exclusive(const std::function<void()>& action) override EXCLUDES(mutex_);

    // Runs `action` on the schedule's thread when the timeline reaches `timeMs`, before the
    // ticks due then, as a handler would run (events at one millisecond run in the order they
    // were given). For scripted presses and changes at set points of a run.
    void at(std::int64_t timeMs, std::function<void()> action) EXCLUDES(mutex_);
    // Called on the schedule's thread after every tick, as a handler would be.
    void setAfterTick(std::function<void()> afterTick) EXCLUDES(mutex_);
    // The members marked REQUIRES(mutex_) are only for handlers, events and exclusive actions,
    // which run with mutex_ held. Code elsewhere names that lock in its own marks as
    // REQUIRES(schedule.handlerLock()): a function only for those places, or the lambda given to
    // exclusive or at.
    const CheckedMutex& handlerLock() const RETURN_CAPABILITY(mutex_) { return mutex_; }
    //
    // holdTimeline stops the timeline where it stands: nothing more is released.
    // resumeTimeline goes on from there after `delay`; the time held and the delay shift the
    // rest of the timeline.
    void holdTimeline() REQUIRES(mutex_);
    void resumeTimeline(std::chrono::microseconds delay) REQUIRES(mutex_);
    bool timelineHeld() const REQUIRES(mutex_) { return held_; }

    // The clock's time (ms on the timeline).
    std::int64_t clockMs() const REQUIRES(mutex_) { return clock_.now(); }
    // The clock itself, for code that places waits on it (a run started from a record).
    VirtualClock& clock() REQUIRES(mutex_) { return clock_; }

    // The time on the timeline (ms): what the twin's clock would read now.
    std::int64_t timelineMs() const EXCLUDES(mutex_);

    // The report since the last reset. resetReport starts a new one (a new run).
    TimingReport report() const EXCLUDES(mutex_);
    void resetReport() REQUIRES(mutex_);

    // Releases the next tick `delay` late, as a busy machine might: a test's way to make a
    // tick late on purpose.
    void delayNextTick(std::chrono::microseconds delay) REQUIRES(mutex_) { extraDelay_ = delay; }

private:
    using Clock = std::chrono::steady_clock;

    void runThread() EXCLUDES(mutex_);
    Clock::time_point deadlineOf(std::int64_t dueMs) const REQUIRES(mutex_);
    std::int64_t presentMs() const REQUIRES(mutex_);
    void release(std::int64_t dueMs) REQUIRES(mutex_);
    void runEvent() REQUIRES(mutex_);
    void updateLead(Clock::duration oversleep);
    void holdLowLatency(bool hold);
    bool pauseIfUnblocked() REQUIRES(mutex_);

    mutable CheckedMutex mutex_;
    std::condition_variable wake_;
    VirtualClock clock_ GUARDED_BY(mutex_);
    struct Event {
        std::int64_t timeMs;
        std::function<void()> action;
    };
    std::vector<Event> events_ GUARDED_BY(mutex_);  // in time order
    std::function<void()> afterTick_ GUARDED_BY(mutex_);
    const Clock::time_point origin_;                   // real time of the timeline's 0
    Clock::duration shift_ GUARDED_BY(mutex_){0};      // how far the timeline has moved back
    std::uint64_t generation_ GUARDED_BY(mutex_) = 0;  // bumped by every exclusive action
    bool stopping_ GUARDED_BY(mutex_) = false;
    bool held_ GUARDED_BY(mutex_) = false;              // holdTimeline
    Clock::time_point heldSince_ GUARDED_BY(mutex_);    // when the timeline was held
    Clock::duration extraDelay_ GUARDED_BY(mutex_){0};  // delayNextTick

    // Used by the schedule's thread alone.
    Clock::duration lead_ = std::chrono::microseconds(50);  // wake this far before a deadline
    std::array<Clock::duration, 32> oversleeps_{};          // recent wake-up delays
    std::size_t oversleepCount_ = 0;
    bool lowLatencyHeld_ = false;       // ticks are pending: the processor is asked to stay awake
    int latencyFd_ = -1;                // /dev/cpu_dma_latency while held, where permitted
    Clock::time_point blockCheckedAt_;  // when the thread last looked for a block of its own
    long voluntarySwitches_ = 0;        // its count of blocks then

    LatenessHistogram lateness_ GUARDED_BY(mutex_);
    std::uint64_t ticks_ GUARDED_BY(mutex_) = 0;
    std::uint64_t shifts_ GUARDED_BY(mutex_) = 0;
    Clock::duration reportShiftBase_ GUARDED_BY(mutex_){0};          // shift_ at the last reset
    const RealTimePriority* priority_ GUARDED_BY(mutex_) = nullptr;  // the thread's, while it runs
    bool priorityAsked_ GUARDED_BY(mutex_) = false;
    PriorityStatus finalPriority_ GUARDED_BY(mutex_);  // what the thread ran at when it ended

    std::thread thread_;
};

}  // namespace steptrace
