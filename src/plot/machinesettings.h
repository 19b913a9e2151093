// The machine settings chosen in the window: port base, speed and tick multiplier.
#pragma once

#include <cstdint>

namespace steptrace {

struct MachineSettings {
    std::uint16_t port_base = 0;  // I/O address of the data register; 0 until the reset
    double speed_factor = 0.0;    // scales the period of diagonal moves; 0 until the reset
    std::int32_t tick_multiplier = 0;  // multiplies every tick target; 0 until the reset

    // Run once, when the window is first shown.
    void activationReset() {
        port_base = 0x378;
        tick_multiplier = 1;
        speed_factor = 1.0;
    }
};

}  // namespace steptrace
