// A machine wired as the program wires it, on the virtual clock and a recording simulated
// port, for the motion tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string_view>
#include <utility>
#include <vector>

#include "motion/machine.h"
#include "motion/motioncontrol.h"
#include "motion/portaccess.h"
#include "plot/plotloader.h"
#include "port/simulatedport.h"
#include "timing/virtualclock.h"

namespace steptrace::test {

inline constexpr std::uint16_t kDataRegister = 0x378;  // the port base after the reset

// One port write as the tests compare it.
struct TraceLine {
    std::int64_t time;  // ms of virtual time
    std::uint16_t address;
    std::uint16_t value;
    bool operator==(const TraceLine&) const = default;
};
std::ostream& operator<<(std::ostream& out, const TraceLine& line);

// Writes to the data register at `kDataRegister`, from (time ms, value) pairs.
std::vector<TraceLine> dataWrites(std::initializer_list<std::pair<std::int64_t, int>> writes);

struct RigOptions {
    bool activationReset = true;           // false: as before the window was first shown
    PortDeviceFactory* factory = nullptr;  // null: the rig's recording simulated bus
    bool keepWrites = true;
};

class MotionRig {
public:
    explicit MotionRig(RigOptions options = {});

    // Loads `plotText` as "Load file" would, at the current speed factor.
    void load(std::string_view plotText);
    // Every write the simulated bus kept.
    std::vector<TraceLine> trace() const;

    VirtualClock clock;
    SimulatedBus bus;
    SimulatedPortFactory simulatedFactory{bus};
    Machine machine;
    PortAccess port;
    // Made in the program's order, which is also the order of ticks due at the same ms.
    std::unique_ptr<TickTimer> pollTimer = clock.createTimer();
    std::unique_ptr<TickTimer> xTimer = clock.createTimer();
    std::unique_ptr<TickTimer> yTimer = clock.createTimer();
    MotionControl motion;
};

}  // namespace steptrace::test
