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

    // Pushes the end of every timer's wait in progress, ticking or halted, `ms` later: the
    // whole timeline freezes for `ms` from now (a pause), and every tick and every record end
    // after it comes `ms` later than it would have.
    void delayAll(std::int64_t ms);
    // The end of `timer`'s wait in progress (ms), kept while it is halted; none when it has no
    // wait in progress. `timer` must be one of this clock's.
    std::optional<std::int64_t> waitEnd(const TickTimer& timer) const;
    // Gives `timer` a wait in progress that ends at `end` (ms), or none: a timer started
    // afterwards finishes that wait, or begins a full one. Carries a timer's place in its
    // rhythm over to another run (a run started from a record).
    void setWaitEnd(TickTimer& timer, std::optional<std::int64_t> end);

private:
    class Timer;

    struct Due {
        std::int64_t time;  // ms
        std::size_t index;  // into timers_
    };
    std::optional<Due> earliestDue() const;
    void runTicksBefore(std::int64_t limit);
    void runTick(const Due& due);
    Timer& timerOf(const TickTimer& timer) const;

    std::int64_t now_ = 0;        // ms
    std::vector<Timer*> timers_;  // in creation order; null once a timer is destroyed
};

}  // namespace steptrace
