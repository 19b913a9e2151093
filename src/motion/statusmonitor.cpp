// The status monitor.
#include "motion/statusmonitor.h"

#include <utility>

#include "motion/portaccess.h"

namespace steptrace {

StatusMonitor::StatusMonitor(Machine& machine, PortAccess& port)
    : settings_(machine.settings), run_(machine.run), port_(port) {}

void StatusMonitor::poll() {
    if (settings_.port_base == 0) {
        return;
    }
    // The status register sits one above the data register; the sum wraps in 16 bits.
    port_.inPort(static_cast<std::uint16_t>(settings_.port_base + 1));
    if (onStatus_) {
        onStatus_(run_.status_byte);
    }
}

void StatusMonitor::setOnStatus(std::function<void(std::int32_t)> onStatus) {
    onStatus_ = std::move(onStatus);
}

}  // namespace steptrace
