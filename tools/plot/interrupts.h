// Ctrl+C, SIGTERM and SIGHUP as steptrace-plot sees them: the handlers only count, the main
// thread looks every few milliseconds and decides. SIGPIPE is ignored: a closed standard output
// costs the run its JSON lines, never the run.
#pragma once

#include <signal.h>

namespace steptrace::plot {

// Installs the handlers, without SA_RESTART: a read of the terminal that a signal interrupts
// returns, so that a second Ctrl+C at the prompt is seen at once.
void catchInterrupts();
// How many SIGINTs came so far.
int interruptCount();
// Whether a SIGTERM or a SIGHUP came.
bool terminateRequested();

// While one lives, SIGINT, SIGTERM and SIGHUP are blocked on the calling thread: a thread started
// meanwhile keeps them blocked, so that they reach the thread that asks on the terminal.
class InterruptsHeldBack {
public:
    InterruptsHeldBack();
    ~InterruptsHeldBack();
    InterruptsHeldBack(const InterruptsHeldBack&) = delete;
    InterruptsHeldBack& operator=(const InterruptsHeldBack&) = delete;

private:
    sigset_t before_;  // the mask to go back to
};

}  // namespace steptrace::plot
