// The pen-up travel that takes the head to where a record starts and leaves the port's step
// lines as the uninterrupted run had them there, so that a run started from that record
// writes what the uninterrupted run writes and makes the same steps.
//
// The drivers step on a rising edge of a step line, and every write replaces the whole
// register: a write of one axis drops the other axis's lines. So the travel only has to move
// the head exactly and, when the uninterrupted run's last byte holds a raised step line, end
// with that axis's line raised; the start byte written after it then raises nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "plot/recordtable.h"

namespace steptrace {

// Single-axis pen-up moves (their tick counts land exactly), to be run from the given phases.
struct TravelPlan {
    std::vector<Record> records;
    std::int32_t Xphase = 1;  // the phases to run the travel from
    std::int32_t Yphase = 1;
};

// Ticks of the travel, in ms between two ticks of its axis (a single-axis move's period).
inline constexpr std::int32_t kTravelIntervalMs = 10;

// Moves the head by (dx, dy) steps (+X right, +Y up) from a port whose data register holds
// `dataNow`, so that writing `dataAfter` when the travel is done raises no step line. A step
// line that must end raised on an axis that has no way to go gets one step out and one back.
// `dataAfter` holds at most one raised step line, as every byte the program writes does.
TravelPlan planTravel(std::int32_t dx, std::int32_t dy, std::uint8_t dataNow,
                      std::uint8_t dataAfter);

}  // namespace steptrace
