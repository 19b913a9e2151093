// A clock that tests and the headless tool move by hand, and the tick timers that run on it.
//
// Time is whole virtual milliseconds from 0. Handlers take no time: a timer enabled at t
// with interval n ticks at t + n, t + 2n, ... exactly. Timers due at the same millisecond
// run in the order they were created. The clock must outlive the timers it makes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "timing/ticktimer.h"

namespace steptrace {

class VirtualClock {
public:
    VirtualClock();
    ~VirtualClock();
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    std::unique_ptr<TickTimer> createTimer();

    std::int64_t now() const { return now_; }

    // Runs every tick due before `time`, then stands at `time` with the ticks due at
    // `time` not yet run, so that an event can be applied "at `time`, before its ticks".
    void advanceTo(std::int64_t time);
    // Like advanceTo, and then runs the ticks due at `time` as well.
    void runUntil(std::int64_t time);
    // Runs the earliest due tick and stands at its time; false when no timer can tick.
    bool step();
    std::optional<std::int64_t> nextTickTime() const;

private:
    class Timer;

    struct Due {
        std::int64_t time;  // ms
        std::size_t index;  // into timers_
    };
    std::optional<Due> earliestDue() const;
    void runTicksBefore(std::int64_t limit);
    void runTick(const Due& due);

    std::int64_t now_ = 0;        // ms
    std::vector<Timer*> timers_;  // in creation order; null once a timer is destroyed
};

}  // namespace steptrace
