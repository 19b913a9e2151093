// Integer <-> decimal text conversions used by the plot parser and segment timing.
#include "text/intconv.h"

#include <charconv>
#include <limits>

#include "text/messages.h"

namespace steptrace {

namespace {

// Returns -1 for any character that is not a hex digit, which strToInt tests as below zero.
int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A lone "0", or a "0" before another digit, gives length 0, so "012" is read as decimal 12, not
// as hex or octal.
std::size_t hexPrefixLength(std::string_view rest) {
    if (rest.empty()) return 0;
    if (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X') return 1;
    if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) return 2;
    return 0;
}

}  // namespace

std::int32_t strToInt(std::string_view text) {
    const auto fail = [text] { return ConversionError(messages::notAValidInteger(text)); };

    // For an empty or all-blank text find_first_not_of gives npos. The min turns that into the
    // text's size, because substr throws for a start beyond the end.
    std::string_view rest = text.substr(std::min(text.find_first_not_of(' '), text.size()));

    if (const std::size_t prefix = hexPrefixLength(rest); prefix != 0) {
        const std::string_view digits = rest.substr(prefix);
        // Eight hex digits fill all 32 bits: "$FFFFFFFF" is -1.
        if (digits.empty() || digits.size() > 8) throw fail();
        std::uint32_t value = 0;
        for (const char c : digits) {
            const int digit = hexDigitValue(c);
            if (digit < 0) throw fail();
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        // Values from 0x80000000 up wrap to negatives: "$80000000" gives -2147483648.
        return static_cast<std::int32_t>(value);
    }

    bool negative = false;
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
        negative = rest[0] == '-';
        rest.remove_prefix(1);
    }
    if (rest.empty()) throw fail();
    // The magnitude may reach 2^31 for a negative number only.
    const std::int64_t limit =
        negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                 : std::numeric_limits<std::int32_t>::max();
    // The limit is tested after every digit, so the magnitude entering the next multiplication is
    // at most 2^31 and the 64-bit product cannot overflow, however long the text is.
    std::int64_t magnitude = 0;
    for (const char c : rest) {
        if (c < '0' || c > '9') throw fail();
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit) throw fail();
    }
    // The negation is done in 64 bits, since 2147483648 has no 32-bit signed form until it is
    // negative.
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::string intToStr(std::int64_t value) {
    // The longest 64-bit value takes 20 characters with its sign, so to_chars always has room.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

char upperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace steptrace
