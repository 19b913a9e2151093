// One record's pen, X and Y parts read from the start of a text.
#include "plot/plotparser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "text/intconv.h"

namespace steptrace {
namespace {

// What the table held at the position before the record was parsed: pen up, X clockwise,
// Y clockwise, with counts and periods the parse must reset.
Record previousRecord() {
    Record record;
    record.pen_bits = 16;
    record.Xdir = 2;
    record.Ydir = 8;
    record.Xsteps = 99;
    record.Ysteps = 99;
    record.Xperiod = 5.5;
    record.Yperiod = 5.5;
    return record;
}

// directionLog is only what the parse adds; the test starts the log at "2," to prove that earlier
// entries are kept.
struct ParseCase {
    const char* name;
    std::string text;
    std::int32_t pen_bits;
    std::int32_t Xdir;
    std::int32_t Ydir;
    std::int32_t Xsteps;
    std::int32_t Ysteps;
    std::string directionLog;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

// Positions count from 1, and all three parts get the position of the P, not of their own field. X
// has to run before Y: the Y part writes the log entry, and the value logged is the Xdir that the
// X part has just set or kept.
void parseAtStart(std::string_view text, Record& record, std::string& directionLog) {
    parsePen(text, 1, record);
    process_Xdata(text, 1, record);
    process_Ydata(text, 1, record, directionLog);
}

class PlotParserTest : public testing::TestWithParam<ParseCase> {};

TEST_P(PlotParserTest, ParsesTheRecord) {
    const ParseCase& c = GetParam();
    Record record = previousRecord();
    std::string directionLog = "2,";

    parseAtStart(c.text, record, directionLog);

    EXPECT_EQ(record.pen_bits, c.pen_bits);
    EXPECT_EQ(record.Xdir, c.Xdir);
    EXPECT_EQ(record.Ydir, c.Ydir);
    EXPECT_EQ(record.Xsteps, c.Xsteps);
    EXPECT_EQ(record.Ysteps, c.Ysteps);
    EXPECT_EQ(record.Xperiod, 0.0);
    EXPECT_EQ(record.Yperiod, 0.0);
    EXPECT_EQ(directionLog, "2," + c.directionLog);
}

// The X number and its comma must fit in the five places after the sign: "9999," just does,
// "12345," does not. Y has the same limit for its digits and the ";". The direction is logged once
// the comma is found, so a Y number without a ";" in reach leaves Ysteps at 0 but still adds an
// entry, while a missed comma adds none.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlotParserTest,
    testing::Values(
        ParseCase{"PenDownPlusPlus", "PD+3,+4;", 0, 0, 8, 3, 4, "0,"},
        ParseCase{"LowerCasePenUpMinusMinus", "pu-10,-20;", 16, 2, 0, 10, 20, "2,"},
        ParseCase{"UnknownPenLetterKeepsPen", "PX+5,-5;", 16, 0, 0, 5, 5, "0,"},
        ParseCase{"UnknownSignsKeepDirections", "Pd*5,?6;", 0, 2, 8, 5, 6, "2,"},
        ParseCase{"HexadecimalNumber", "PD+$1F,+5;", 0, 0, 8, 31, 5, "0,"},
        ParseCase{"BlanksBeforeNumbers", "PD+ 12,+  7;", 0, 0, 8, 12, 7, "0,"},
        ParseCase{"SignInsideTheDigits", "PD+-3,++4;", 0, 0, 8, -3, 4, "0,"},
        ParseCase{"FourDigitNumbers", "PU-9999,-9999;", 16, 2, 0, 9999, 9999, "2,"},
        // The comma lies beyond the five places, and the Y part looks in the same places.
        ParseCase{"FiveDigitXNumberLeavesBothZero", "PD+12345,+1;", 0, 0, 8, 0, 0, ""},
        ParseCase{"FiveDigitYNumberLeavesYZero", "PD+1,+12345;", 0, 0, 8, 1, 0, "0,"},
        // Beyond the end every place reads as byte 0.
        ParseCase{"MissingSemicolonAtTheEnd", "PD+3,+4", 0, 0, 8, 3, 0, "0,"},
        ParseCase{"LoneP", "P", 16, 2, 8, 0, 0, ""},
        // The first comma's pass collects "12345" without a ";"; the second comma (the first
        // one's sign) adds "2345" and finds the ";": the Y digits were not emptied between.
        ParseCase{"YDigitsKeptAcrossASecondComma", "PD+1,,12345;", 0, 0, 8, 1, 123452345, "0,0,"}),
    [](const testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

struct BadNumberCase {
    const char* name;
    std::string text;
    std::string message;
};

void PrintTo(const BadNumberCase& c, std::ostream* os) {
    *os << c.name;
}

class PlotParserBadNumberTest : public testing::TestWithParam<BadNumberCase> {};

TEST_P(PlotParserBadNumberTest, RaisesTheConversionError) {
    const BadNumberCase& c = GetParam();
    // The record's state after an error is not checked here; keeping a failed load out of the
    // table is covered by the loader's tests.
    Record record = previousRecord();
    std::string directionLog;
    try {
        parseAtStart(c.text, record, directionLog);
        FAIL() << "expected a conversion error";
    } catch (const ConversionError& error) {
        EXPECT_EQ(std::string(error.what()), c.message);
    }
}

// In YDigitsOfTwoPasses the first comma takes "+" as the sign and collects ",AB,,", five places
// without a ";". The second comma takes "A" as its sign, adds "B,," and meets the ";", so the
// conversion gets ",AB,,B,,". In CommaInYNumber the first pass already reaches the ";", so the
// inner comma is simply part of the number.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlotParserBadNumberTest,
    testing::Values(
        BadNumberCase{"EmptyXNumber", "PD+,+5;", "'' is not a valid integer value"},
        BadNumberCase{"LetterInXNumber", "PD+1a,+5;", "'1a' is not a valid integer value"},
        BadNumberCase{"BlankAfterXNumber", "PD+5 ,+5;", "'5 ' is not a valid integer value"},
        BadNumberCase{"BlankAfterYNumber", "PD+5,+5 ;", "'5 ' is not a valid integer value"},
        BadNumberCase{"CommaInYNumber", "PD+1,+2,3;", "'2,3' is not a valid integer value"},
        BadNumberCase{"YDigitsOfTwoPasses", "PD+1,+,AB,,;",
                      "',AB,,B,,' is not a valid integer value"}),
    [](const testing::TestParamInfo<BadNumberCase>& info) { return info.param.name; });

TEST(PlotParserScan, CharactersBeyondTheTextReadAsByteZero) {
    const std::string text = "PD";
    EXPECT_EQ(plotCharAt(text, 1), 'P');
    EXPECT_EQ(plotCharAt(text, 2), 'D');
    EXPECT_EQ(plotCharAt(text, 3), '\0');
    // Reading far beyond the end is allowed, so the parser can look at its fixed places after a P
    // near the end of the text without checking the length.
    EXPECT_EQ(plotCharAt(text, 1000), '\0');
}

TEST(PlotParserScan, OnlyPOfEitherCaseStartsARecord) {
    const std::string text = "pPxQ";
    EXPECT_TRUE(startsRecord(text, 1));
    EXPECT_TRUE(startsRecord(text, 2));
    EXPECT_FALSE(startsRecord(text, 3));
    EXPECT_FALSE(startsRecord(text, 4));
    // Position 5 lies behind the four characters and reads as byte 0, which starts no record.
    EXPECT_FALSE(startsRecord(text, 5));
}

}  // namespace
}  // namespace steptrace
