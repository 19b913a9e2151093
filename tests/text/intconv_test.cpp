// Text <-> integer conversions: the accepted forms, their limits and the error message.
#include "text/intconv.h"

#include <gtest/gtest.h>

#include <limits>

namespace steptrace {
namespace {

// Pins down which texts strToInt accepts, what it returns and how it refuses the rest, then checks
// intToStr and upperAscii. Accepted and refused texts sit in two tables, each with its own
// parameterized test; the second also compares the message of the ConversionError. The later tests
// cover NUL bytes, the round trip from number to text and back, and all 256 byte values of
// upperAscii.
struct ValidCase {
    const char* name;
    const char* text;
    std::int32_t expected;
};

class StrToIntValid : public testing::TestWithParam<ValidCase> {};

TEST_P(StrToIntValid, Converts) {
    EXPECT_EQ(strToInt(GetParam().text), GetParam().expected);
}

// Blanks may stand only in front, before a sign or a hex prefix. Decimal input must fit the signed
// 32-bit range, while hex takes up to eight digits as the raw 32 bits: $FFFFFFFF has every bit set
// and comes out as -1, $80000000 as the smallest value.
INSTANTIATE_TEST_SUITE_P(
    Forms, StrToIntValid,
    testing::Values(ValidCase{"Zero", "0", 0}, ValidCase{"Plain", "120", 120},
                    ValidCase{"LeadingZeros", "000017", 17}, ValidCase{"Plus", "+5", 5},
                    ValidCase{"Minus", "-45", -45}, ValidCase{"MinusZero", "-0", 0},
                    ValidCase{"LeadingBlanks", "   7", 7}, ValidCase{"BlanksThenSign", " +5", 5},
                    ValidCase{"Int32Max", "2147483647", std::numeric_limits<std::int32_t>::max()},
                    ValidCase{"Int32Min", "-2147483648", std::numeric_limits<std::int32_t>::min()},
                    ValidCase{"ManyZerosThenMax", "00000000002147483647", 2147483647},
                    ValidCase{"Dollar", "$1F", 31}, ValidCase{"LowerX", "x1f", 31},
                    ValidCase{"UpperX", "X10", 16}, ValidCase{"ZeroLowerX", "0x10", 16},
                    ValidCase{"ZeroUpperX", "0XaB", 171}, ValidCase{"BlanksThenHex", "  $A", 10},
                    ValidCase{"HexEightDigitsWrap", "$FFFFFFFF", -1},
                    ValidCase{"HexSignBit", "$80000000", std::numeric_limits<std::int32_t>::min()},
                    ValidCase{"HexEightWithLeadingZeros", "$0000001F", 31},
                    ValidCase{"HexZero", "0x0", 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct InvalidCase {
    const char* name;
    std::string text;
};

class StrToIntInvalid : public testing::TestWithParam<InvalidCase> {};

// The message must quote the input unchanged, outer blanks included, and not only the part that
// failed to parse.
TEST_P(StrToIntInvalid, RaisesConversionErrorNamingTheWholeText) {
    const std::string& text = GetParam().text;
    try {
        strToInt(text);
        // Reached only when strToInt returns. An exception of another type passes the catch below
        // and fails the test too.
        FAIL() << "accepted '" << text << "'";
    } catch (const ConversionError& error) {
        EXPECT_EQ(std::string(error.what()), "'" + text + "' is not a valid integer value");
    }
}

// The hex limit counts digits, not the value: $000000001 has nine and is refused although it is 1,
// whereas leading zeros in decimal are free. A sign and a hex prefix exclude each other, and so do
// two prefixes.
INSTANTIATE_TEST_SUITE_P(
    Forms, StrToIntInvalid,
    testing::Values(
        InvalidCase{"Empty", ""}, InvalidCase{"BlanksOnly", "   "}, InvalidCase{"SignOnly", "-"},
        InvalidCase{"BlankAfterSign", "+ 5"}, InvalidCase{"TrailingBlank", "5 "},
        InvalidCase{"TrailingLetter", "1a"}, InvalidCase{"LeadingTab", "\t5"},
        InvalidCase{"TrailingSemicolon", "5;"}, InvalidCase{"DoubleSign", "--5"},
        InvalidCase{"Decimal", "1.5"}, InvalidCase{"OneAboveMax", "2147483648"},
        InvalidCase{"OneBelowMin", "-2147483649"},
        InvalidCase{"FarTooLong", "99999999999999999999"}, InvalidCase{"DollarAlone", "$"},
        InvalidCase{"ZeroXAlone", "0x"}, InvalidCase{"SignBeforeHex", "-$5"},
        InvalidCase{"PlusBeforeHex", "+0x5"}, InvalidCase{"HexNineDigits", "$123456789"},
        InvalidCase{"HexNineZeros", "$000000001"}, InvalidCase{"HexBadDigit", "$1G"},
        InvalidCase{"BlankAfterHexPrefix", "$ 5"}, InvalidCase{"HexTrailingBlank", "0x5 "},
        InvalidCase{"DoublePrefix", "$0x5"}, InvalidCase{"Dot", "."}),
    [](const auto& info) { return std::string(info.param.name); });

struct IntToStrCase {
    const char* name;
    std::int64_t value;
    const char* expected;
};

class IntToStr : public testing::TestWithParam<IntToStrCase> {};

TEST_P(IntToStr, WritesPlainDecimal) {
    EXPECT_EQ(intToStr(GetParam().value), GetParam().expected);
}

// The smallest 64-bit value has no positive counterpart in the type, so a conversion that simply
// negates first would overflow on it.
INSTANTIATE_TEST_SUITE_P(
    Values, IntToStr,
    testing::Values(
        IntToStrCase{"Zero", 0, "0"}, IntToStrCase{"Positive", 64770, "64770"},
        IntToStrCase{"Negative", -12, "-12"},
        IntToStrCase{"Int64Max", std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
        IntToStrCase{"Int64Min", std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"}),
    [](const auto& info) { return std::string(info.param.name); });

// The explicit lengths keep the NUL in the view. Built from the bare literal, the view would end
// at the NUL, and the first text would be a plain "5", which is valid.
TEST(StrToIntNul, IsNotADigit) {
    EXPECT_THROW(strToInt(std::string_view("5\0", 2)), ConversionError);
    EXPECT_THROW(strToInt(std::string_view("\0", 1)), ConversionError);
}

// The counter has 64 bits so that the last step can pass the 32-bit maximum without overflow. The
// step of 196612 gives about 21,800 values over the range.
TEST(IntConversions, RoundTripAcrossTheInt32Range) {
    for (std::int64_t value = std::numeric_limits<std::int32_t>::min();
         value <= std::numeric_limits<std::int32_t>::max(); value += 65537 * 3 + 1) {
        EXPECT_EQ(strToInt(intToStr(value)), value);
    }
}

TEST(UpperAscii, ChangesOnlyTheLettersAToZ) {
    const std::string lower = "abcdefghijklmnopqrstuvwxyz";
    const std::string upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (std::size_t i = 0; i < lower.size(); ++i) EXPECT_EQ(upperAscii(lower[i]), upper[i]);
    // Everything else, Latin-1 letters such as 0xE4 and 0xFF included, stays.
    for (int code = 0; code < 256; ++code) {
        // From 128 on, the cast gives negative values where char is signed, so this also covers
        // bytes that would go wrong as a table index or in a range test.
        const char c = static_cast<char>(code);
        // Skips the 26 lower-case letters checked above; the upper-case ones are among the bytes
        // that must stay.
        if (lower.find(c) == std::string::npos) {
            EXPECT_EQ(upperAscii(c), c) << "byte " << code;
        }
    }
}

}  // namespace
}  // namespace steptrace
