// Chooses, per base address, how the program reaches the parallel port: the ppdev driver,
// direct I/O instructions, or the simulated plotter when neither can be used.
#pragma once

#include <cstdint>
#include <string>

#include "port/portdevice.h"
#include "port/simulatedport.h"

namespace steptrace {

// In order of preference:
// 1. ppdev, when a /dev/parportN is listed at the base and can be opened and claimed;
// 2. direct I/O, when the process may use the addresses (ioperm) and the system shows a port
//    there: a parport entry at the base, or a parport range starting at the base in ioports.
//    ioperm alone proves nothing: as root it also succeeds where no port exists, and writes
//    there vanish without an error. Without that evidence we take the simulated plotter, so the
//    operator is told that nothing is connected instead of watching a plotter that never moves;
//    the price is that a port no Linux driver has detected is reached only through the
//    simulation;
// 3. the simulated plotter on `fallback`, with a notice saying why the hardware was not used.
class HardwarePortFactory : public PortDeviceFactory {
public:
    explicit HardwarePortFactory(SimulatedBus& fallback, std::string procRoot = "/proc",
                                 std::string devRoot = "/dev");
    Opened open(std::uint16_t base) override;

private:
    SimulatedBus& fallback_;
    std::string procRoot_;
    std::string devRoot_;
};

}  // namespace steptrace
