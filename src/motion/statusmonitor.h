// The status monitor: keeps status_byte current from the port's status register.
#pragma once

#include <cstdint>
#include <functional>

#include "motion/machine.h"

namespace steptrace {

class PortAccess;

class StatusMonitor {
public:
    StatusMonitor(Machine& machine, PortAccess& port);

    // One poll: reads the status register at port_base + 1 into status_byte and shows it.
    // Does nothing before the activation reset has chosen a port (port_base 0). Throws
    // PortError when the read fails.
    void poll();
    // Shows each status byte read (the window's live status display).
    void setOnStatus(std::function<void(std::int32_t statusByte)> onStatus);

private:
    const MachineSettings& settings_;
    const RunState& run_;
    PortAccess& port_;
    std::function<void(std::int32_t)> onStatus_;
};

}  // namespace steptrace
