// One record of the plot file the converter writes, as counts and signs.
#pragma once

#include <cstdint>

namespace steptrace::convert {

struct PlotRecord {
    bool penDown = false;
    std::int32_t xTicks = 0;  // the X number written: step-line toggles, 0..9999
    std::int32_t yTicks = 0;  // the Y number written
    std::int32_t xSign = 1;   // +1: the head moves +X ("+"), -1: -X ("-")
    std::int32_t ySign = 1;   // +1: the head moves +Y ("+"), -1: -Y ("-")
};

// The largest number a record can hold: four digits.
inline constexpr std::int32_t kMaxRecordTicks = 9999;

}  // namespace steptrace::convert
