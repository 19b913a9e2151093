// How code outside the tick handlers reaches what the handlers touch.
//
// Tick handlers may run on a thread of their own (the real-time schedule). Every other piece of
// code that reads or changes the machine state (the window's commands, a load, the status
// display, the drawing window's samples) goes through a gate, which runs it while no handler
// runs, so that handlers and commands never overlap, as if all ran on one thread.
#pragma once

#include <functional>

namespace steptrace {

class HandlerGate {
public:
    virtual ~HandlerGate() = default;

    // Runs `action` on the calling thread while no tick handler runs, with the timers standing
    // at the current point of their timeline, and returns when it has returned. Must not be
    // called from inside a tick handler or another `exclusive` action.
    virtual void exclusive(const std::function<void()>& action) = 0;
};

// For handlers that run on the caller's own thread (the virtual clock, tests): nothing else can
// be running, so the action simply runs.
class DirectGate final : public HandlerGate {
public:
    void exclusive(const std::function<void()>& action) override { action(); }
};

}  // namespace steptrace
