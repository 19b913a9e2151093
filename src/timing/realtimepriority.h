// The real-time priority of the schedule's thread: asked of the kernel, else of RealtimeKit, and
// given up by the thread itself before the kernel's limit on real-time running would kill the
// whole process.
//
// RealtimeKit grants only to a process whose RLIMIT_RTTIME hard limit is at most its
// RTTimeUSecMax (200 ms): a real-time thread that runs that long without blocking then kills the
// process with SIGKILL, mid-plot. The soft limit is set lower (100 ms), and its SIGXCPU demotes
// the thread to SCHED_OTHER | SCHED_RESET_ON_FORK (plain SCHED_OTHER is refused to an
// unprivileged thread once RealtimeKit has set reset-on-fork). The schedule makes sure that no
// path of its thread runs that long without a real block; the limit is the net under it.
#pragma once

#include <sched.h>
#include <sys/types.h>

#include <string>

namespace steptrace {

enum class GrantedBy { None, Direct, RealtimeKit };

// What a thread runs at, read when asked: RealtimeKit may take a priority back at any time.
struct PriorityStatus {
    int policy = SCHED_OTHER;  // SCHED_FIFO, SCHED_RR or SCHED_OTHER, without reset-on-fork
    int priority = 0;          // its static priority: 1..99 real-time, 0 otherwise
    GrantedBy grantedBy = GrantedBy::None;  // what granted the priority it runs at now
    std::string why;  // where it runs at no real-time priority: why, one line for an operator
};

// "SCHED_FIFO", "SCHED_RR" or "SCHED_OTHER" (the name of any other policy too).
const char* policyName(int policy);
// "direct", "rtkit", or nullptr where none.
const char* grantName(GrantedBy grantedBy);

// The real-time priority of one thread, from its request to the thread's end.
class RealTimePriority {
public:
    // Asks for the calling thread: SCHED_FIFO at `priority` of the kernel (root, or a user with
    // an rtprio limit in limits.d); where that is not permitted, SCHED_RR of RealtimeKit at the
    // lower of `priority` and RealtimeKit's maximum.
    explicit RealTimePriority(int priority);
    // The thread is no longer watched by the SIGXCPU handler. Destroyed on the thread itself.
    ~RealTimePriority();
    RealTimePriority(const RealTimePriority&) = delete;
    RealTimePriority& operator=(const RealTimePriority&) = delete;

    // Read now, from any thread while the thread lives.
    PriorityStatus status() const;

private:
    void watch();

    pid_t tid_;
    GrantedBy grantedBy_ = GrantedBy::None;
    std::string why_;  // where none was granted
    int slot_ = -1;    // in the SIGXCPU handler's table; -1: not watched
};

}  // namespace steptrace
