// Counting SIGINT and noting SIGTERM and SIGHUP from async-signal-safe handlers; SIGPIPE ignored.
#include "interrupts.h"

#include <signal.h>

#include <atomic>

namespace steptrace::plot {

namespace {

std::atomic<int> interrupts{0};
std::atomic<bool> terminated{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

void countInterrupt(int) {
    interrupts.fetch_add(1);
}

void noteTerminate(int) {
    terminated.store(true);
}

void install(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

}  // namespace

void catchInterrupts() {
    install(SIGINT, countInterrupt);
    install(SIGTERM, noteTerminate);
    // A dropped terminal session ends the run as `kill` does: pen up, port released.
    install(SIGHUP, noteTerminate);
    // A reader of the JSON lines that went away (`| head -1`) must not end the run with the
    // pen down or the journal wrong: writes to it fail with EPIPE instead, and are dropped.
    install(SIGPIPE, SIG_IGN);
}

int interruptCount() {
    return interrupts.load();
}

bool terminateRequested() {
    return terminated.load();
}

InterruptsHeldBack::InterruptsHeldBack() {
    sigset_t interrupts;
    sigemptyset(&interrupts);
    sigaddset(&interrupts, SIGINT);
    sigaddset(&interrupts, SIGTERM);
    sigaddset(&interrupts, SIGHUP);
    ::pthread_sigmask(SIG_BLOCK, &interrupts, &before_);
}

InterruptsHeldBack::~InterruptsHeldBack() {
    ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

}  // namespace steptrace::plot
