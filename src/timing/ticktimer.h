// The periodic tick timer that the status poll and the two axis timers are.
//
// A timer ticks only while it is enabled, its interval is not 0 and a handler is set.
// Each tick waits `interval` ms, then runs the handler on its clock's thread (the real-time
// schedule's thread in the program, the caller's on a virtual clock); the next wait begins only
// when the handler has returned, so two ticks of one timer are at least one interval apart and
// late ticks are never made up. Halting a timer (disable, or interval 0) keeps the end of its
// wait in progress: started again, it finishes that wait, ticking at once if the end has passed.
// A timer halted from inside its own handler has no wait in progress and begins a full new wait
// when started again. A new interval applies from the next wait. Setting a property to the
// value it already has does nothing.
//
// The first tick of a timer's life comes one full interval after it is first started. No
// handler runs after the halt, not even that of a tick already due. A handler that throws stops
// its timer for good: the exception goes to the error handler (when one is set) and never
// further.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>

namespace steptrace {

class TickTimer {
public:
    using Handler = std::function<void(TickTimer& sender)>;
    // Told once, on the handler's thread, when the handler has thrown; must not throw itself.
    using ErrorHandler = std::function<void(TickTimer& sender, std::exception_ptr error)>;

    virtual ~TickTimer() = default;

    virtual void setEnabled(bool enabled) = 0;
    virtual bool enabled() const = 0;
    virtual void setInterval(std::uint32_t milliseconds) = 0;
    virtual std::uint32_t interval() const = 0;
    virtual void setOnTimer(Handler handler) = 0;
    virtual void setOnError(ErrorHandler handler) = 0;
    // Drops the wait in progress (and a tick on its way) and, if the timer ticks, begins a full
    // new wait now. Called from the timer's own handler it does nothing: the next wait begins
    // when the handler returns anyway.
    virtual void restartWait() = 0;
    // Whether the timer is halted with a wait in progress, which it finishes when started again.
    virtual bool waitKept() const = 0;
};

}  // namespace steptrace
