// Releasing the virtual clock's ticks at their due times on the monotonic clock.
#include "realtimerun.h"

#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

namespace steptrace::plot {

namespace {

std::int64_t monotonicNs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// Sleeps to `deadlineNs`; false when a signal cut the sleep short.
bool sleepUntil(std::int64_t deadlineNs) {
    const timespec deadline{static_cast<time_t>(deadlineNs / 1'000'000'000),
                            static_cast<long>(deadlineNs % 1'000'000'000)};
    return ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != EINTR;
}

}  // namespace

void Lateness::add(std::int64_t us) {
    ++wakeUps;
    maxUs = std::max(maxUs, us);
    totalUs += us;
    const auto last = static_cast<std::int64_t>(buckets.size()) - 1;
    ++buckets[static_cast<std::size_t>(std::min(us / kBucketUs, last))];
}

std::int64_t Lateness::percentileUs(double fraction) const {
    const auto wanted = static_cast<std::uint64_t>(fraction * static_cast<double>(wakeUps));
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < buckets.size(); ++i) {
        seen += buckets[i];
        if (seen >= wanted && seen > 0)
            return std::min<std::int64_t>((static_cast<std::int64_t>(i) + 1) * kBucketUs, maxUs);
    }
    return maxUs;
}

RealTimeRun::RealTimeRun() {
    // The kernel's default slack of 50 µs would add to every wake-up.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

std::int64_t RealTimeRun::elapsedMs() const {
    return (monotonicNs() - startNs_) / 1'000'000;
}

void RealTimeRun::run(const std::function<bool()>& finished, const std::atomic<bool>& stop,
                      const std::function<void()>& afterTick) {
    startNs_ = monotonicNs();
    std::int64_t offsetNs = startNs_;  // monotonic ns at virtual time 0, moved on by lateness
    while (!stop.load()) {
        const std::optional<std::int64_t> due = clock_.nextTickTime();
        if (!due) return;
        // Ticks due at the same millisecond run one after the other without a new wait.
        if (*due > clock_.now()) {
            const std::int64_t deadlineNs = offsetNs + *due * 1'000'000;
            if (!sleepUntil(deadlineNs)) continue;
            const std::int64_t lateNs = std::max<std::int64_t>(monotonicNs() - deadlineNs, 0);
            lateness_.add(lateNs / 1000);
            offsetNs += lateNs;
        }
        clock_.step();
        afterTick();
        if (finished()) return;
    }
}

}  // namespace steptrace::plot
