// The one place of steptrace-plot that knows how ticks are timed: the three timers, and the
// loop that releases their ticks in real time.
//
// The timers live on a virtual clock, so the run is the twin's run tick for tick; this thread
// sleeps to each due time on the monotonic clock (absolute deadlines) and then runs the ticks
// due, one at a time. A wake-up that comes late shifts the rest of the schedule by its lateness:
// late ticks are not made up, and no interval is ever shorter than the twin's.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "motion/motioncontrol.h"
#include "timing/virtualclock.h"

namespace steptrace::plot {

// How late the wake-ups came, in µs.
struct Lateness {
    std::uint64_t wakeUps = 0;
    std::int64_t maxUs = 0;
    std::int64_t totalUs = 0;  // the sum: how much longer the run took than the twin's
    // Wake-ups by lateness: bucket i holds those from i * kBucketUs up to the next; the last
    // holds the rest.
    static constexpr std::int64_t kBucketUs = 10;
    std::vector<std::uint64_t> buckets = std::vector<std::uint64_t>(10'001, 0);

    void add(std::int64_t us);
    // The lateness that `fraction` of the wake-ups do not exceed (to the bucket's upper end).
    std::int64_t percentileUs(double fraction) const;
};

class RealTimeRun {
public:
    RealTimeRun();

    // The three timers, made in the program's order (which is also the order of ticks due at
    // the same millisecond); virtual time 0 is when run() is called.
    MotionTimers timers() { return {*poll_, *x_, *y_}; }

    // Runs ticks until `finished` holds after a tick, no timer can tick, or `stop` is set
    // (checked at every wake-up; a signal handler may set it, and the sleep ends at once).
    // `afterTick` runs after every tick.
    void run(const std::function<bool()>& finished, const std::atomic<bool>& stop,
             const std::function<void()>& afterTick);

    std::int64_t virtualMs() const { return clock_.now(); }
    // Real ms since run() was called.
    std::int64_t elapsedMs() const;
    const Lateness& lateness() const { return lateness_; }

private:
    VirtualClock clock_;
    std::unique_ptr<TickTimer> poll_ = clock_.createTimer();
    std::unique_ptr<TickTimer> x_ = clock_.createTimer();
    std::unique_ptr<TickTimer> y_ = clock_.createTimer();
    std::int64_t startNs_ = 0;  // monotonic ns at virtual time 0
    Lateness lateness_;
};

}  // namespace steptrace::plot
