// Fixed-point formatting of a double: the interval texts of segment timing.
//
// A finite double is m * 2^e with a 53-bit integer m. For up to 18 decimals and the usual
// magnitudes, m * 10^decimals fits 128 bits, so the value scaled to the last decimal and its
// rounding half away from zero are computed exactly with integers. Other values (huge
// integers, more decimals) take the slow path: the full decimal expansion from the C
// library, rounded by hand.
#include "text/fixedformat.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace steptrace {

namespace {

constexpr int kFastDecimals = 18;
constexpr auto kPowersOfTen = [] {
    std::array<std::uint64_t, kFastDecimals + 1> powers{};
    std::uint64_t power = 1;
    for (auto& entry : powers) {
        entry = power;
        power *= 10;
    }
    return powers;
}();
// Every fraction a double can hold ends within this many decimals (2^-1074).
constexpr int kExactDecimals = 1074;
// m << e still fits 64 bits for a 53-bit m.
constexpr int kMaxFastExponent = 10;

struct Decomposed {
    std::uint64_t mantissa;  // the significand as an integer, hidden bit included
    int exponent;            // value = mantissa * 2^exponent
};

Decomposed decompose(double magnitude) {
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const auto field = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((1ULL << 52) - 1);
    if (field == 0) return {fraction, -1074};  // subnormal
    return {fraction | (1ULL << 52), field - 1075};
}

std::string padded(std::string_view body, bool negative, int width) {
    const std::size_t length = body.size() + (negative ? 1 : 0);
    const std::size_t field = width > 0 ? static_cast<std::size_t>(width) : 0;
    std::string text;
    text.reserve(std::max(length, field));
    text.append(field > length ? field - length : 0, ' ');
    if (negative) text += '-';
    text.append(body);
    return text;
}

// The exact expansion from the C library, cut after `decimals` and rounded half away
// from zero by the first digit cut off.
std::string slowBody(double magnitude, int decimals) {
    const int precision = std::max(kExactDecimals, decimals + 1);
    std::string digits(
        static_cast<std::size_t>(std::snprintf(nullptr, 0, "%.*f", precision, magnitude)), '\0');
    std::snprintf(digits.data(), digits.size() + 1, "%.*f", precision, magnitude);

    const std::size_t dot = digits.find('.');
    const std::size_t firstCut = dot + 1 + static_cast<std::size_t>(decimals);
    const bool roundUp = digits[firstCut] >= '5';
    digits.resize(decimals > 0 ? firstCut : dot);
    if (roundUp) {
        std::size_t i = digits.size();
        for (;;) {
            if (i == 0) {
                digits.insert(digits.begin(), '1');
                break;
            }
            --i;
            if (digits[i] == '.') continue;
            if (digits[i] != '9') {
                ++digits[i];
                break;
            }
            digits[i] = '0';
        }
    }
    return digits;
}

}  // namespace

std::string formatFixed(double value, int width, int decimals) {
    decimals = std::max(decimals, 0);
    if (!std::isfinite(value)) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%f", value);
        return padded(buffer, false, width);
    }

    const bool negativeValue = std::signbit(value);
    const double magnitude = std::fabs(value);
    const Decomposed parts = decompose(magnitude);

    if (decimals > kFastDecimals || parts.exponent > kMaxFastExponent) {
        const std::string body = slowBody(magnitude, decimals);
        const bool nonzero = body.find_first_of("123456789") != std::string::npos;
        return padded(body, negativeValue && nonzero, width);
    }

    const std::uint64_t scale = kPowersOfTen[decimals];
    unsigned __int128 scaled;  // the value times 10^decimals, rounded half away from zero
    if (parts.exponent >= 0) {
        scaled = static_cast<unsigned __int128>(parts.mantissa << parts.exponent) * scale;
    } else {
        const int shift = -parts.exponent;
        // mantissa * 10^18 < 2^113: beyond a shift of 127 the value is far below a half.
        const unsigned __int128 exact = static_cast<unsigned __int128>(parts.mantissa) * scale;
        if (shift >= 128) {
            scaled = 0;
        } else {
            const unsigned __int128 one = 1;
            scaled = exact >> shift;
            const unsigned __int128 remainder = exact & ((one << shift) - 1);
            if (remainder >= (one << (shift - 1))) ++scaled;
        }
    }
    const auto whole = static_cast<std::uint64_t>(scaled / scale);
    const auto fraction = static_cast<std::uint64_t>(scaled % scale);

    char body[48];
    char* end = std::to_chars(body, body + sizeof body, whole).ptr;
    if (decimals > 0) {
        *end++ = '.';
        char* const fractionEnd = end + decimals;
        std::uint64_t rest = fraction;
        for (char* p = fractionEnd; p != end;) {
            *--p = static_cast<char>('0' + rest % 10);
            rest /= 10;
        }
        end = fractionEnd;
    }
    // A negative value that rounds to zero is written without its sign.
    return padded(std::string_view(body, static_cast<std::size_t>(end - body)),
                  negativeValue && scaled != 0, width);
}

}  // namespace steptrace
