// RealtimeKit over sd-bus: its limits first, then the request, each failure named for an operator.
#include "timing/realtimekit.h"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "text/messages.h"

namespace steptrace {
namespace {

constexpr const char* kService = "org.freedesktop.RealtimeKit1";
constexpr const char* kPath = "/org/freedesktop/RealtimeKit1";
constexpr const char* kInterface = "org.freedesktop.RealtimeKit1";
// RealtimeKit answers in milliseconds (it asks polkit); a bus that does not answer in this time
// is not waited for longer, as the schedule's thread waits on it.
constexpr std::uint64_t kCallTimeoutUs = 1'000'000;

struct BusUnref {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using Bus = std::unique_ptr<sd_bus, BusUnref>;

// An sd-bus error, freed when it goes.
struct BusError {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    BusError() = default;
    BusError(const BusError&) = delete;
    BusError& operator=(const BusError&) = delete;
    ~BusError() { sd_bus_error_free(&error); }
    bool is(const char* name) const { return sd_bus_error_has_name(&error, name) > 0; }
};

// Why a call failed, in an operator's words.
std::string whyCallFailed(const BusError& failure, int result) {
    if (failure.is(SD_BUS_ERROR_SERVICE_UNKNOWN) || failure.is(SD_BUS_ERROR_NAME_HAS_NO_OWNER)) {
        return messages::noRealtimeKit();
    }
    if (failure.is(SD_BUS_ERROR_ACCESS_DENIED) || failure.is(SD_BUS_ERROR_AUTH_FAILED)) {
        return messages::realtimeKitRefused();
    }
    if (failure.is(SD_BUS_ERROR_NO_REPLY) || failure.is(SD_BUS_ERROR_TIMEOUT) ||
        result == -ETIMEDOUT) {
        return messages::realtimeKitSilent();
    }
    const char* detail = failure.error.message != nullptr ? failure.error.message
                         : failure.error.name != nullptr  ? failure.error.name
                                                          : std::strerror(-result);
    return messages::realtimeKitFailed(detail);
}

// MakeThreadRealtimeWithPID names the process as well, so that it is not taken from the bus's
// credentials; a RealtimeKit older than it knows only MakeThreadRealtime.
int makeThreadRealtime(sd_bus* bus, pid_t tid, int priority, BusError& failure) {
    const auto process = static_cast<std::uint64_t>(getpid());
    const auto thread = static_cast<std::uint64_t>(tid);
    const auto wanted = static_cast<std::uint32_t>(priority);
    int result = sd_bus_call_method(bus, kService, kPath, kInterface, "MakeThreadRealtimeWithPID",
                                    &failure.error, nullptr, "ttu", process, thread, wanted);
    if (result >= 0 || !failure.is(SD_BUS_ERROR_UNKNOWN_METHOD)) return result;
    sd_bus_error_free(&failure.error);
    return sd_bus_call_method(bus, kService, kPath, kInterface, "MakeThreadRealtime",
                              &failure.error, nullptr, "tu", thread, wanted);
}

}  // namespace

RealtimeKitAnswer askRealtimeKit(pid_t tid, int wanted,
                                 const std::function<std::string(std::int64_t)>& limitRunTime) {
    sd_bus* opened = nullptr;
    if (const int result = sd_bus_open_system(&opened); result < 0) {
        return {0, messages::noSystemBus(std::strerror(-result))};
    }
    const Bus bus(opened);
    sd_bus_set_method_call_timeout(bus.get(), kCallTimeoutUs);

    BusError failure;
    std::int32_t maxPriority = 0;
    int result =
        sd_bus_get_property_trivial(bus.get(), kService, kPath, kInterface, "MaxRealtimePriority",
                                    &failure.error, 'i', &maxPriority);
    if (result < 0) return {0, whyCallFailed(failure, result)};
    std::int64_t rtTimeUSecMax = 0;
    result = sd_bus_get_property_trivial(bus.get(), kService, kPath, kInterface, "RTTimeUSecMax",
                                         &failure.error, 'x', &rtTimeUSecMax);
    if (result < 0) return {0, whyCallFailed(failure, result)};
    const int priority = std::min(wanted, static_cast<int>(maxPriority));
    if (priority < 1) return {0, messages::realtimeKitGrantsNone()};
    if (rtTimeUSecMax <= 0) return {0, messages::realtimeKitFailed("RTTimeUSecMax is 0")};
    if (std::string why = limitRunTime(rtTimeUSecMax); !why.empty()) return {0, std::move(why)};

    result = makeThreadRealtime(bus.get(), tid, priority, failure);
    if (result < 0) return {0, whyCallFailed(failure, result)};
    return {priority, {}};
}

}  // namespace steptrace
