// A client of RealtimeKit, the system service that gives real-time priority to the threads of
// the users of an active local session (as audio programs get it), over the system bus.
//
// The system bus is the one sd-bus connects to: $DBUS_SYSTEM_BUS_ADDRESS where set (a test's
// private bus), else the system's own.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

namespace steptrace {

// What a request to RealtimeKit came to.
struct RealtimeKitAnswer {
    int priority = 0;  // the SCHED_RR priority granted; 0: none
    std::string why;   // where none: why, one line for an operator
};

// Asks RealtimeKit to run thread `tid` of this process at real-time priority: the lower of
// `wanted` and RealtimeKit's maximum. RealtimeKit grants only to a process whose RLIMIT_RTTIME
// hard limit is at most its own RTTimeUSecMax: `limitRunTime` is called with that figure (µs)
// before the request, and returns an empty text when it has set the limit, else why not.
RealtimeKitAnswer askRealtimeKit(pid_t tid, int wanted,
                                 const std::function<std::string(std::int64_t)>& limitRunTime);

}  // namespace steptrace
