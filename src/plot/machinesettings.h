// The machine settings chosen in the window: port base, speed and tick multiplier.
#pragma once

#include <cstdint>

namespace steptrace {

// The speed factors of the "Speed Setting" menu, and the one the activation reset sets.
inline constexpr double kHighSpeedFactor = 0.6;
inline constexpr double kMediumSpeedFactor = 1.2;
inline constexpr double kSlowSpeedFactor = 1.8;
inline constexpr double kNormalSpeedFactor = 1.0;

// The speeds by the names the tools and the drawing import give them.
struct NamedSpeed {
    const char* name;
    double factor;
};
inline constexpr NamedSpeed kNamedSpeeds[] = {{"high", kHighSpeedFactor},
                                              {"medium", kMediumSpeedFactor},
                                              {"slow", kSlowSpeedFactor},
                                              {"normal", kNormalSpeedFactor}};

// How long a lowered pen takes to come to rest on the paper before the head may move on, after
// a pause. A solenoid pen lift pulls in or drops within 10 to 20 ms, and its pen bounces on the
// paper for a few tens of ms more; 50 ms covers both with margin, and is too short to notice on
// a pause that lasted seconds.
inline constexpr std::int32_t kDefaultPenSettleMs = 50;

// The longest direction setup time accepted (µs): opto-isolated drivers want about 5 µs, and
// the wait is a busy one on the schedule's thread, so far more would only steal from the ticks.
inline constexpr std::int32_t kMaxDirSetupUs = 1000;

struct MachineSettings {
    std::uint16_t port_base = 0;       // I/O address of the data register; 0 until the reset
    double speed_factor = 0.0;         // scales the period of diagonal moves; 0 until the reset
    std::int32_t tick_multiplier = 0;  // multiplies every tick target; 0 until the reset
    std::int32_t pen_settle_ms = kDefaultPenSettleMs;  // ms after a resume before the run goes on
    std::int32_t dir_setup_us = 0;  // µs a changed direction line leads its step edge; 0: none

    // Run once, when the window is first shown.
    void activationReset() {
        port_base = 0x378;
        tick_multiplier = 1;
        speed_factor = kNormalSpeedFactor;
    }
};

}  // namespace steptrace
