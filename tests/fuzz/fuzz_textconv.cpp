// libFuzzer target: the text conversions against simple, independent references.
//
// The whole input is a text for strToInt, which must accept and reject exactly what the
// reference does, with the same value or the program's message. Its first ten bytes (zero
// padded) are also a double, a field width and a number of decimals for formatFixed, whose text
// must equal one built from the double's exact decimal expansion, and must fill the width
// without ever cutting the number. A difference aborts, and the fuzzer keeps the input.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "text/fixedformat.h"
#include "text/intconv.h"

namespace {

using namespace steptrace;

void check(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "fuzz_textconv: property violated: %s\n", property);
        std::abort();
    }
}

bool isDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

std::optional<std::uint32_t> hexDigit(char c) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    const std::size_t at = kDigits.find(lower);
    if (at == std::string_view::npos) return std::nullopt;
    return static_cast<std::uint32_t>(at);
}

// The integer a text stands for: blanks, then a hex prefix and 1 to 8 hex digits (the 32 bits
// as two's complement), or an optional sign and decimal digits within the 32-bit range.
std::optional<std::int32_t> referenceInteger(std::string_view text) {
    const std::string_view rest = text.substr(std::min(text.find_first_not_of(' '), text.size()));
    for (const std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
        if (!rest.starts_with(prefix)) continue;
        const std::string_view digits = rest.substr(prefix.size());
        if (digits.empty() || digits.size() > 8) return std::nullopt;
        std::uint32_t bits = 0;
        for (const char c : digits) {
            const std::optional<std::uint32_t> digit = hexDigit(c);
            if (!digit) return std::nullopt;
            bits = bits << 4 | *digit;
        }
        return static_cast<std::int32_t>(bits);
    }

    std::string_view digits = rest;
    const bool negative = digits.starts_with('-');
    if (negative || digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isDecimalDigit)) {
        return std::nullopt;
    }
    // Compared as digit strings, so that no arithmetic can overflow on the way.
    digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
    const std::string_view limit = negative ? "2147483648" : "2147483647";
    if (digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit)) {
        return std::nullopt;
    }
    long long magnitude = 0;
    for (const char c : digits) magnitude = magnitude * 10 + (c - '0');
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

void checkStrToInt(std::string_view text) {
    std::optional<std::int32_t> value;
    std::string message;
    try {
        value = strToInt(text);
    } catch (const ConversionError& error) {
        message = error.what();
    }
    const std::optional<std::int32_t> expected = referenceInteger(text);
    check(value.has_value() == expected.has_value(), "strToInt accepts what the reference does");
    if (value) {
        check(*value == *expected, "strToInt gives the reference's value");
        check(strToInt(intToStr(*value)) == *value, "intToStr reads back");
    } else {
        // The message is read as the C string the window gets: it ends at a NUL byte.
        const std::string whole = "'" + std::string(text) + "' is not a valid integer value";
        check(message == whole.c_str(), "the conversion error quotes the whole text");
    }
}

// Adds one to the last digit of a string of decimal digits.
void incrementDigits(std::string& digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

// `value` rounded half away from zero to `decimals`, from all of its decimal digits: a double's
// fraction ends within 1074 decimals, so "%.1100f" is exact, and the exact value lies at or
// above the half exactly when the first digit dropped is 5 or more.
std::string referenceFixed(double value, int width, int decimals) {
    decimals = std::max(decimals, 0);
    std::string body;
    if (std::isnan(value)) {
        body = std::signbit(value) ? "-nan" : "nan";
    } else if (std::isinf(value)) {
        body = value < 0 ? "-inf" : "inf";
    } else {
        char exact[1500];
        std::snprintf(exact, sizeof exact, "%.1100f", std::fabs(value));
        const std::string_view expansion = exact;
        const std::size_t dot = expansion.find('.');
        const std::string_view fraction = expansion.substr(dot + 1);
        std::string digits(expansion.substr(0, dot));
        digits += fraction.substr(0, static_cast<std::size_t>(decimals));
        if (fraction[static_cast<std::size_t>(decimals)] >= '5') incrementDigits(digits);
        const bool nonzero = digits.find_first_not_of('0') != std::string::npos;
        if (decimals > 0) digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
        body = (std::signbit(value) && nonzero ? "-" : "") + digits;
    }
    const auto padding = std::max<std::ptrdiff_t>(0, width - std::ssize(body));
    return std::string(static_cast<std::size_t>(padding), ' ') + body;
}

void checkFormatFixed(double value, int width, int decimals) {
    const std::string text = formatFixed(value, width, decimals);
    check(text == referenceFixed(value, width, decimals), "formatFixed gives the exact digits");
    const std::size_t start = std::min(text.find_first_not_of(' '), text.size());
    check(start < text.size(), "the number is written");
    check(std::ssize(text) >= width, "the field is at least `width` wide");
    check(start == 0 || std::ssize(text) == width, "blanks only pad up to the width");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkStrToInt(std::string_view(reinterpret_cast<const char*>(data), size));

    std::uint8_t head[10] = {};
    std::memcpy(head, data, std::min(size, sizeof head));
    double value;
    std::memcpy(&value, head, sizeof value);
    const int width = static_cast<std::int8_t>(head[8]);
    // -2 to 38 decimals: the exact integer path up to 18, the C library's digits beyond.
    const int decimals = head[9] % 41 - 2;
    checkFormatFixed(value, width, decimals);
    return 0;
}
