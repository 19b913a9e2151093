// Fixed-point formatting of a double: the interval texts of segment timing.
#pragma once

#include <string>

namespace steptrace {

// `value` rounded to `decimals` digits, half away from zero on the double's exact decimal
// expansion, right-aligned with blanks in a field of at least `width` characters. A longer
// number is written whole. formatFixed(2.25, 7, 1) == "    2.3", formatFixed(1.45, 7, 1)
// == "    1.4" (the double lies just below 1.45).
std::string formatFixed(double value, int width, int decimals);

}  // namespace steptrace
