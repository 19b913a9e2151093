// Fixed-point formatting: half-away rounding on the exact value, field width, signs.
#include "text/fixedformat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace steptrace {
namespace {

// Compares formatFixed with strings written out by hand and with a slow second implementation. The
// table of cases runs through one parameterized test that passes value, width and decimals and
// compares the whole string, blanks included. Separate tests take a 301-digit integer and the
// non-finite values. The last test draws random numbers and holds formatFixed against
// referenceFormat, which gets its digits from snprintf and does the rounding on the text.
struct FormatCase {
    const char* name;
    double value;
    int width;
    int decimals;
    const char* expected;
};

class FormatFixed : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatFixed, Writes) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(formatFixed(c.value, c.width, c.decimals), c.expected);
}

// The halves are decided on the stored double, not on the decimal in the source. 2.25 is exact in
// binary, so it is a true half and goes away from zero to 2.3; 1.45 is stored slightly below and
// gives 1.4, 1.05 slightly above and gives 1.1. The width is a minimum: a longer number is never
// cut, and zero or negative widths add no blanks. Negative decimals count as zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatFixed,
    testing::Values(
        FormatCase{"Zero", 0.0, 7, 1, "    0.0"}, FormatCase{"Ten", 10.0, 7, 1, "   10.0"},
        FormatCase{"Third", 50.0 / 3.0, 7, 1, "   16.7"},
        FormatCase{"ExactHalfGoesUp", 2.25, 7, 1, "    2.3"},
        FormatCase{"ExactHalfTens", 10.25, 7, 1, "   10.3"},
        FormatCase{"ExactHalfToWhole", 2.5, 3, 0, "  3"},
        FormatCase{"ExactHalfToWholeEven", 3.5, 1, 0, "4"},
        FormatCase{"TwelvePointFive", 12.5, 7, 1, "   12.5"},
        FormatCase{"DoubleJustBelowHalf", 1.45, 7, 1, "    1.4"},
        FormatCase{"DoubleJustAboveHalf", 1.05, 7, 1, "    1.1"},
        FormatCase{"PointZeroFiveAbove", 0.05, 7, 1, "    0.1"},
        FormatCase{"NineNineFiveBelow", 9.95, 7, 1, "    9.9"},
        FormatCase{"CarryIntoNewDigit", 9.96, 7, 1, "   10.0"},
        FormatCase{"CarryWidensField", 99999.96, 7, 1, "100000.0"},
        FormatCase{"LongNumberNotCut", 1234567.89, 7, 1, "1234567.9"},
        FormatCase{"WidthZero", 3.14159, 0, 2, "3.14"},
        FormatCase{"NegativeWidth", 3.14159, -4, 2, "3.14"},
        FormatCase{"WideField", 1.0, 12, 3, "       1.000"},
        FormatCase{"NoDecimals", 16.6667, 7, 0, "     17"},
        FormatCase{"NegativeDecimalsAsZero", 16.6667, 3, -2, " 17"},
        FormatCase{"Negative", -2.25, 7, 1, "   -2.3"},
        FormatCase{"NegativeBelowHalf", -1.45, 7, 1, "   -1.4"},
        FormatCase{"NegativeRoundingToZero", -0.04, 7, 1, "    0.0"},
        FormatCase{"NegativeZero", -0.0, 7, 1, "    0.0"},
        FormatCase{"NegativeHalfToOne", -0.5, 2, 0, "-1"},
        FormatCase{"NegativeFillsField", -12345.5, 7, 1, "-12345.5"},
        FormatCase{"EighteenDecimals", 0.1, 0, 18, "0.100000000000000006"},
        FormatCase{"TwentyFiveDecimals", 0.1, 0, 25, "0.1000000000000000055511151"},
        FormatCase{"ExactHalfHundredths", 0.375, 0, 2, "0.38"},
        FormatCase{"ExactHalfAtEighteenDecimals", 0x1p-19, 0, 18, "0.000001907348632813"},
        FormatCase{"TinyRoundsUpAtEighteenDecimals", 0x1p-60, 0, 18, "0.000000000000000001"},
        FormatCase{"TinyRoundsDownAtEighteenDecimals", 0x1p-61, 0, 18, "0.000000000000000000"},
        FormatCase{"SmallestSubnormal", 4.9406564584124654e-324, 7, 1, "    0.0"},
        FormatCase{"TwoToThe63", 9223372036854775808.0, 0, 1, "9223372036854775808.0"},
        FormatCase{"TwoToThe64", 18446744073709551616.0, 0, 1, "18446744073709551616.0"},
        FormatCase{"LargestFastPathInteger", 9007199254740991.0 * 1024.0, 0, 1,
                   "9223372036854774784.0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormatFixedHuge, WritesTheWholeExactInteger) {
    const double value = 1e300;
    char expected[400];
    // 1e300 is a whole number, so "%.1f" has nothing to round and the C library's digits can serve
    // as the expected text. They take 301 digits, a dot and a zero, which fits the 400 bytes.
    std::snprintf(expected, sizeof expected, "%.1f", value);
    EXPECT_EQ(formatFixed(value, 7, 1), expected);
    EXPECT_EQ(formatFixed(-value, 7, 1), std::string("-") + expected);
}

// The decimals have no effect on these values, but the width still has: "inf" gets four blanks to
// fill 7 places, "-inf" three.
TEST(FormatFixedNonFinite, WritesTheLibraryWordInTheField) {
    EXPECT_EQ(formatFixed(std::numeric_limits<double>::infinity(), 7, 1), "    inf");
    EXPECT_EQ(formatFixed(-std::numeric_limits<double>::infinity(), 7, 1), "   -inf");
    EXPECT_EQ(formatFixed(std::numeric_limits<double>::quiet_NaN(), 7, 1), "    nan");
}

// The value's full decimal expansion from the C library, rounded by hand: slow but plainly
// right, since a double's fraction never needs more than 1074 decimals.
std::string referenceFormat(double value, int width, int decimals) {
    // The largest double has 309 integer digits; with the dot and 1100 decimals that makes 1410
    // characters, well inside 2000. The sign is left out here and put back at the end.
    std::string digits(2000, '\0');
    const int length = std::snprintf(digits.data(), digits.size(), "%.1100f", std::fabs(value));
    // snprintf returns the length without the closing NUL, so this drops the NUL and the unused
    // rest.
    digits.resize(static_cast<std::size_t>(length));
    const std::size_t dot = digits.find('.');
    std::string integerPart = digits.substr(0, dot);
    // This cuts and does not round. The next digit is read right after the cut, so decimals must
    // be from 0 to 1099.
    std::string fraction = digits.substr(dot + 1, static_cast<std::size_t>(decimals));
    // Half away from zero: the digits cut off are at least 0.5 units of the last kept place.
    if (digits[dot + 1 + static_cast<std::size_t>(decimals)] >= '5') {
        // The dot is left out so that a carry can run from the fraction into the integer part. For
        // 9.96 with one decimal the cut gives "9" and "9", the next digit is 6, and "99" becomes
        // "00" and then "100", which splits into "10" and "0".
        std::string all = integerPart + fraction;
        int i = static_cast<int>(all.size()) - 1;
        while (i >= 0 && all[static_cast<std::size_t>(i)] == '9')
            all[static_cast<std::size_t>(i--)] = '0';
        // Getting past the first digit means that all of them were 9, so the number grows by one
        // place.
        if (i < 0) {
            all.insert(all.begin(), '1');
        } else {
            ++all[static_cast<std::size_t>(i)];
        }
        // The split counts from the end, because the integer part may now be one digit longer
        // while the fraction keeps its length.
        integerPart = all.substr(0, all.size() - fraction.size());
        fraction = all.substr(all.size() - fraction.size());
    }
    std::string text = integerPart + (decimals > 0 ? "." + fraction : "");
    // The minus is written only if a nonzero digit is left after rounding: -0.04 with one decimal
    // gives "0.0", and so does -0.0.
    if (std::signbit(value) && text.find_first_of("123456789") != std::string::npos) {
        text = "-" + text;
    }
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

TEST(FormatFixedReference, AgreesOnRandomValuesHalvesAndTheirNeighbours) {
    // The fixed seed draws the same values on each run with the same library, so a failure can be
    // repeated.
    std::mt19937_64 random(20240611);
    std::uniform_int_distribution<int> decimalsDist(0, 20);
    std::uniform_int_distribution<int> widthDist(0, 12);
    std::uniform_real_distribution<double> exponentDist(-30.0, 25.0);
    std::uniform_int_distribution<std::int64_t> numeratorDist(-2000000, 2000000);
    std::uniform_int_distribution<int> shiftDist(1, 12);

    for (int round = 0; round < 4000; ++round) {
        const int decimals = decimalsDist(random);
        const int width = widthDist(random);
        // Values spread over many magnitudes, and dyadic fractions, which are the values
        // that can lie exactly on a half; each also with its two neighbouring doubles.
        const double spread = std::pow(10.0, exponentDist(random)) * (round % 2 ? -1.0 : 1.0);
        // The result is a numerator divided by a power of two: 9 with shift 2 gives 2.25, a half
        // at one decimal.
        const double dyadic =
            std::ldexp(static_cast<double>(numeratorDist(random)), -shiftDist(random));
        for (const double base : {spread, dyadic}) {
            // The neighbours of an exact half must fall to different sides, which shows up a
            // rounding that scales the value and loses its last bit.
            for (const double value :
                 {base, std::nextafter(base, 1e308), std::nextafter(base, -1e308)}) {
                ASSERT_EQ(formatFixed(value, width, decimals),
                          referenceFormat(value, width, decimals))
                    << "value " << value << " decimals " << decimals;
            }
        }
    }
}

}  // namespace
}  // namespace steptrace
