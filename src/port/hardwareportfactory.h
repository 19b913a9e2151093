// Chooses, per base address, how the program reaches the parallel port: the ppdev driver,
// direct I/O, or the simulated plotter when neither can be used.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "port/portdevice.h"
#include "port/simulatedport.h"

namespace steptrace {

// Where the system's parallel ports are listed, where their devices live, and how direct I/O
// is had: the machine's own by default; tests pass trees of their own, and a refusal of direct
// I/O such as an ordinary user meets.
struct PortSystem {
    std::string procRoot = "/proc";
    std::string devRoot = "/dev";
    // Direct I/O at a base (DirectPort when not set); throws PortError when refused.
    std::function<std::unique_ptr<PortDevice>(std::uint16_t base)> openDirect;
};

// The hardware at a base, or why none can be used there.
struct HardwarePort {
    std::unique_ptr<PortDevice> device;  // null when none can be used
    std::string description;             // the device, as the operator sees it named
    std::string reason;                  // why none can be used
    bool listed = false;                 // the system lists a parallel port at the base
};

// In order of preference:
// 1. ppdev, when a /dev/parportN is listed at the base and can be opened and claimed;
// 2. direct I/O, when the process may use the addresses (ioperm) and the system shows a port
//    there: a parport entry at the base, or a parport range starting at the base in ioports.
//    ioperm alone proves nothing: as root it also succeeds where no port exists, and writes
//    there vanish without an error. Without that evidence no hardware is used, so the
//    operator is told that nothing is connected instead of watching a plotter that never moves;
//    the price is that a port no Linux driver has detected cannot be reached.
// A port that another driver holds is not used at all: direct I/O would write under that
// driver's feet.
HardwarePort openHardwarePort(std::uint16_t base, const PortSystem& system = {});

// The hardware port, or else the simulated plotter on `fallback`, with a notice saying why the
// hardware was not used.
class HardwarePortFactory : public PortDeviceFactory {
public:
    explicit HardwarePortFactory(SimulatedBus& fallback, std::string procRoot = "/proc",
                                 std::string devRoot = "/dev");
    HardwarePortFactory(SimulatedBus& fallback, PortSystem system);
    Opened open(std::uint16_t base) override;

private:
    SimulatedBus& fallback_;
    PortSystem system_;
};

}  // namespace steptrace
