// Integer <-> decimal text conversions used by the plot parser and segment timing.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace steptrace {

// Raised when a text is not an integer: "'<text>' is not a valid integer value".
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Leading blanks (the blank character only) are skipped; then either an optional sign and
// decimal digits (the value must fit 32 bits signed) or a hexadecimal prefix ("$", "x",
// "X", "0x", "0X", never after a sign) and 1 to 8 hex digits. Nothing may follow.
std::int32_t strToInt(std::string_view text);

// Decimal text, "-" for negatives, nothing else added.
std::string intToStr(std::int64_t value);

// Upper-cases the letters a to z only.
char upperAscii(char c);

}  // namespace steptrace
