// Chooses, per base address, the ppdev driver, direct I/O or the simulated plotter.
#include "port/hardwareportfactory.h"

#include <optional>
#include <utility>

#include "port/directport.h"
#include "port/parportlookup.h"
#include "port/ppdevport.h"
#include "text/messages.h"

namespace steptrace {

// Refusals come back as a null `device` with a `reason`, so the caller tests the pointer;
// exceptions other than PortError are not handled here.
HardwarePort openHardwarePort(std::uint16_t base, const PortSystem& system) {
    const std::optional<std::string> ppdevPath =
        findParportDevice(base, system.procRoot, system.devRoot);
    std::string reason;
    if (ppdevPath) {
        try {
            return {std::make_unique<PpdevPort>(*ppdevPath, base), *ppdevPath, {}, true};
        } catch (const PortHeldError& e) {
            // A held port ends the search here, whereas the handler below only notes its reason
            // and goes on to direct I/O.
            return {nullptr, {}, e.what(), true};
        } catch (const PortError& e) {
            reason = e.what();
        }
    }

    // A ppdev path already proves the listing, so ioports, which hides its addresses from ordinary
    // users, is read only without one.
    const bool listed = ppdevPath || parportRangeListed(base, system.procRoot);
    if (!listed) return {nullptr, {}, messages::noParallelPortListed(), false};
    try {
        std::unique_ptr<PortDevice> direct =
            system.openDirect ? system.openDirect(base) : std::make_unique<DirectPort>(base);
        // An earlier ppdev failure is dropped here, since `reason` stays empty on success.
        return {std::move(direct), messages::directPortDevice(), {}, true};
    } catch (const PortError& e) {
        // If ppdev failed too, both messages are kept, joined as "first; second".
        reason = reason.empty() ? e.what() : reason + "; " + e.what();
    }
    return {nullptr, {}, reason, true};
}

// The empty last member leaves `openDirect` unset, which selects DirectPort. `fallback` is held by
// reference and must outlive the factory.
HardwarePortFactory::HardwarePortFactory(SimulatedBus& fallback, std::string procRoot,
                                         std::string devRoot)
    : fallback_(fallback), system_{std::move(procRoot), std::move(devRoot), {}} {}

HardwarePortFactory::HardwarePortFactory(SimulatedBus& fallback, PortSystem system)
    : fallback_(fallback), system_(std::move(system)) {}

PortDeviceFactory::Opened HardwarePortFactory::open(std::uint16_t base) {
    HardwarePort hardware = openHardwarePort(base, system_);
    if (hardware.device) return {std::move(hardware.device), hardware.description, {}};
    // `listed` separates a port that exists but refused from a base with no port.
    return {std::make_unique<SimulatedPort>(fallback_, base), messages::simulatedPlotterDevice(),
            hardware.listed ? messages::portNotUsable(base, hardware.reason)
                            : messages::simulatedPlotter(base, hardware.reason)};
}

}  // namespace steptrace
