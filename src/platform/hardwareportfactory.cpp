// Chooses, per base address, the ppdev driver, direct I/O or the simulated plotter.
#include "platform/hardwareportfactory.h"

#include <optional>
#include <utility>

#include "platform/directport.h"
#include "platform/messages.h"
#include "platform/parportlookup.h"
#include "platform/ppdevport.h"

namespace steptrace {

HardwarePortFactory::HardwarePortFactory(SimulatedBus& fallback, std::string procRoot,
                                         std::string devRoot)
    : fallback_(fallback), procRoot_(std::move(procRoot)), devRoot_(std::move(devRoot)) {}

// Tries the ppdev device, then direct I/O, then the simulation; a PortError moves on to the next
// choice, other exceptions reach the caller.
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

    // Direct I/O needs a ppdev device found or a listed range, so an unlisted base goes straight
    // to the simulation.
    if (ppdevPath || parportRangeListed(base, procRoot_)) {
        try {
            return {std::make_unique<DirectPort>(base), messages::directPortDevice(), {}};
        } catch (const PortError& e) {
            // Keeps both causes: "A" from ppdev and "B" from direct I/O become "A; B".
            reason = reason.empty() ? e.what() : reason + "; " + e.what();
        }
    } else {
        reason = messages::noParallelPortListed();
    }

    // Only this result carries a notice, which PortAccess then shows in place of the description.
    return {std::make_unique<SimulatedPort>(fallback_, base), messages::simulatedPlotterDevice(),
            messages::simulatedPlotter(base, reason)};
}

}  // namespace steptrace
