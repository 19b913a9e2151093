// Chooses, per base address, the ppdev driver, direct I/O or the simulated plotter.
#include "port/hardwareportfactory.h"

#include <optional>
#include <utility>

#include "port/directport.h"
#include "port/parportlookup.h"
#include "port/ppdevport.h"
#include "text/messages.h"

namespace steptrace {

HardwarePortFactory::HardwarePortFactory(SimulatedBus& fallback, std::string procRoot,
                                         std::string devRoot)
    : fallback_(fallback), procRoot_(std::move(procRoot)), devRoot_(std::move(devRoot)) {}

PortDeviceFactory::Opened HardwarePortFactory::open(std::uint16_t base) {
    const std::optional<std::string> ppdevPath = findParportDevice(base, procRoot_, devRoot_);
    std::string reason;
    if (ppdevPath) {
        try {
            return {std::make_unique<PpdevPort>(*ppdevPath, base), *ppdevPath, {}};
        } catch (const PortError& e) {
            reason = e.what();
        }
    }

    if (ppdevPath || parportRangeListed(base, procRoot_)) {
        try {
            return {std::make_unique<DirectPort>(base), messages::directPortDevice(), {}};
        } catch (const PortError& e) {
            reason = reason.empty() ? e.what() : reason + "; " + e.what();
        }
    } else {
        reason = messages::noParallelPortListed();
    }

    return {std::make_unique<SimulatedPort>(fallback_, base), messages::simulatedPlotterDevice(),
            messages::simulatedPlotter(base, reason)};
}

}  // namespace steptrace
