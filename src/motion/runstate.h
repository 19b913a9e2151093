// The state of a run: tick counts, step phases and done flags, and the port registers'
// last values.
#pragma once

#include <cstdint>

namespace steptrace {

struct RunState {
    std::int32_t Xticks = 0;  // X ticks made so far in the current record
    std::int32_t Yticks = 0;
    std::int32_t Xphase = 0;  // 1: the next X tick raises the step line; 0: lowers it
    std::int32_t Yphase = 0;
    std::int32_t Xstep_level = 0;  // X step bit of the current tick: 1 or 0
    std::int32_t Ystep_level = 0;  // Y step bit of the current tick: 4 or 0
    std::int32_t Xdone = 0;        // 1 when the X axis ended the record
    std::int32_t Ydone = 0;
    std::int32_t output_value = 0;  // last byte written to the data register
    std::int32_t status_byte = 0;   // last byte read from the status register (0..255)

    // A record starts with no ticks made and no axis done.
    void clearRecordCounts() {
        Xticks = 0;
        Yticks = 0;
        Xdone = 0;
        Ydone = 0;
    }

    bool operator==(const RunState&) const = default;
};

}  // namespace steptrace
