// A stand-in for RealtimeKit on a test's private bus: it answers as the real daemon does, grants
// by setting the thread's policy as the daemon (root) does, and refuses on command.
//
//   rtkit-standin [--max-priority N] [--rttime-max US] [--refuse denied|failed|silent] [--legacy]
//
// It connects to $DBUS_SYSTEM_BUS_ADDRESS, takes RealtimeKit's name, prints "ready" and serves
// until the bus goes. --legacy serves only MakeThreadRealtime, as RealtimeKit before 0.11 did.
#include <sched.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

namespace {

struct Options {
    std::int32_t maxPriority = 20;     // RealtimeKit's default
    std::int64_t rtTimeMax = 200'000;  // µs, RealtimeKit's default
    std::string refuse;                // "", "denied", "failed" or "silent"
    bool legacy = false;
};
Options options;

// The process's RLIMIT_RTTIME hard limit (µs; -1 unlimited), from /proc as RealtimeKit reads
// it: prlimit on another user's process needs CAP_SYS_RESOURCE, which a container's root may
// lack.
std::optional<std::int64_t> rtTimeHardLimit(std::uint64_t process) {
    std::ifstream limits("/proc/" + std::to_string(process) + "/limits");
    std::string line;
    while (std::getline(limits, line)) {
        if (line.rfind("Max realtime timeout", 0) != 0) continue;
        std::istringstream fields(line.substr(std::strlen("Max realtime timeout")));
        std::string soft, hard;
        fields >> soft >> hard;
        if (hard == "unlimited") return std::numeric_limits<std::int64_t>::max();
        return std::stoll(hard);
    }
    return std::nullopt;
}

// As RealtimeKit checks: the thread belongs to the process, the priority is within the
// maximum, and the process's RLIMIT_RTTIME hard limit is within RTTimeUSecMax.
int grant(sd_bus_message* call, std::uint64_t process, std::uint64_t thread, std::uint32_t priority,
          sd_bus_error* error) {
    if (options.refuse == "silent") return 1;  // never answered: the caller's call times out
    if (options.refuse == "denied") {
        return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, "Operation not permitted");
    }
    if (options.refuse == "failed") {
        return sd_bus_error_set(error, SD_BUS_ERROR_FAILED, "Too many requests");
    }
    const std::string task = "/proc/" + std::to_string(process) + "/task/" + std::to_string(thread);
    const std::optional<std::int64_t> hardLimit = rtTimeHardLimit(process);
    if (access(task.c_str(), F_OK) != 0 || !hardLimit ||
        static_cast<std::int64_t>(priority) > options.maxPriority ||
        *hardLimit > options.rtTimeMax) {
        return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, "Operation not permitted");
    }
    sched_param param{};
    param.sched_priority = static_cast<int>(priority);
    if (sched_setscheduler(static_cast<pid_t>(thread), SCHED_RR | SCHED_RESET_ON_FORK, &param)) {
        return sd_bus_error_set_errno(error, errno);
    }
    return sd_bus_reply_method_return(call, "");
}

int makeThreadRealtimeWithPid(sd_bus_message* call, void*, sd_bus_error* error) {
    std::uint64_t process = 0, thread = 0;
    std::uint32_t priority = 0;
    if (const int r = sd_bus_message_read(call, "ttu", &process, &thread, &priority); r < 0) {
        return r;
    }
    return grant(call, process, thread, priority, error);
}

// The process is the caller's, from the bus's credentials.
int makeThreadRealtime(sd_bus_message* call, void*, sd_bus_error* error) {
    std::uint64_t thread = 0;
    std::uint32_t priority = 0;
    if (const int r = sd_bus_message_read(call, "tu", &thread, &priority); r < 0) return r;
    pid_t process = 0;
    sd_bus_creds* creds = sd_bus_message_get_creds(call);
    if (creds == nullptr || sd_bus_creds_get_pid(creds, &process) < 0) {
        const char* sender = sd_bus_message_get_sender(call);
        sd_bus_creds* queried = nullptr;
        if (sd_bus_get_name_creds(sd_bus_message_get_bus(call), sender, SD_BUS_CREDS_PID,
                                  &queried) < 0 ||
            sd_bus_creds_get_pid(queried, &process) < 0) {
            sd_bus_creds_unref(queried);
            return sd_bus_error_set(error, SD_BUS_ERROR_FAILED, "caller unknown");
        }
        sd_bus_creds_unref(queried);
    }
    return grant(call, static_cast<std::uint64_t>(process), thread, priority, error);
}

// The properties' values, where the vtables' offsets point.
struct Properties {
    std::int32_t maxPriority;
    std::int64_t rtTimeMax;
};

// The methods are open to every user, as RealtimeKit's (sd-bus refuses a call from another user
// to a method not marked so).
const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("MaxRealtimePriority", "i", nullptr, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("RTTimeUSecMax", "x", nullptr, offsetof(Properties, rtTimeMax),
                    SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("MakeThreadRealtime", "tu", "", makeThreadRealtime, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("MakeThreadRealtimeWithPID", "ttu", "", makeThreadRealtimeWithPid,
                  SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END};

const sd_bus_vtable kLegacyVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("MaxRealtimePriority", "i", nullptr, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("RTTimeUSecMax", "x", nullptr, offsetof(Properties, rtTimeMax),
                    SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("MakeThreadRealtime", "tu", "", makeThreadRealtime, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END};

bool parse(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--legacy") {
            options.legacy = true;
        } else if (arg == "--max-priority" && hasValue) {
            options.maxPriority = std::stoi(argv[++i]);
        } else if (arg == "--rttime-max" && hasValue) {
            options.rtTimeMax = std::stoll(argv[++i]);
        } else if (arg == "--refuse" && hasValue) {
            options.refuse = argv[++i];
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!parse(argc, argv)) {
        std::fprintf(stderr,
                     "usage: rtkit-standin [--max-priority N] [--rttime-max US] "
                     "[--refuse denied|failed|silent] [--legacy]\n");
        return 2;
    }
    sd_bus* bus = nullptr;
    if (const int r = sd_bus_open_system(&bus); r < 0) {
        std::fprintf(stderr, "rtkit-standin: no bus: %s\n", std::strerror(-r));
        return 1;
    }
    static Properties properties{options.maxPriority, options.rtTimeMax};
    const sd_bus_vtable* vtable = options.legacy ? kLegacyVtable : kVtable;
    if (sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/RealtimeKit1",
                                 "org.freedesktop.RealtimeKit1", vtable, &properties) < 0 ||
        sd_bus_request_name(bus, "org.freedesktop.RealtimeKit1", 0) < 0) {
        std::fprintf(stderr, "rtkit-standin: could not serve on the bus\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        const int r = sd_bus_process(bus, nullptr);
        if (r < 0) break;
        if (r > 0) continue;
        if (sd_bus_wait(bus, UINT64_MAX) < 0) break;
    }
    sd_bus_flush_close_unref(bus);
    return 0;
}
