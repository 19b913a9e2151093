// The lines of the data register, as the plotter's drivers read them.
#pragma once

#include <cstdint>

namespace steptrace {

// Bits of the data register. A direction line at 1 turns its motor clockwise.
inline constexpr std::uint8_t kXStepLine = 1;
inline constexpr std::uint8_t kXDirectionLine = 2;  // 1: the head moves -X
inline constexpr std::uint8_t kYStepLine = 4;
inline constexpr std::uint8_t kYDirectionLine = 8;  // 1: the head moves +Y
inline constexpr std::uint8_t kPenLine = 16;        // 1: pen up

}  // namespace steptrace
