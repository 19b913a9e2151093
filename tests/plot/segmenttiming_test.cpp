// Segment timing: periods, interval texts, intervals and the slower axis's extra tick.
#include "plot/segmenttiming.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "text/intconv.h"

namespace steptrace {
namespace {

// Xsteps and Ysteps are the plotted counts that go in; the corrected ones are the tick counts left
// in the record afterwards. Only the X label shows tenths, the Y label just the whole part.
struct TimingCase {
    const char* name;
    std::int32_t Xsteps;
    std::int32_t Ysteps;
    double speedFactor;
    std::string Label1;  // the whole X text
    std::string Label2;  // the Y interval text
    std::string Xinterval_text;
    std::string Yinterval_text;
    std::int32_t Xinterval;
    std::int32_t Yinterval;
    std::int32_t correctedXsteps;
    std::int32_t correctedYsteps;
};

void PrintTo(const TimingCase& c, std::ostream* os) {
    *os << c.name;
}

class SegmentTimingTest : public testing::TestWithParam<TimingCase> {};

TEST_P(SegmentTimingTest, GivesTextsIntervalsAndCorrection) {
    const TimingCase& c = GetParam();
    Record record;
    record.Xsteps = c.Xsteps;
    record.Ysteps = c.Ysteps;

    // Works in two ways: the labels are returned, while interval texts, intervals and corrected
    // counts are written into the record.
    const TimingLabels labels = computeSegmentTiming(record, c.speedFactor);

    EXPECT_EQ(labels.xText, c.Label1);
    EXPECT_EQ(labels.yIntervalText, c.Label2);
    EXPECT_EQ(record.Xinterval_text, c.Xinterval_text);
    EXPECT_EQ(record.Yinterval_text, c.Yinterval_text);
    EXPECT_EQ(record.Xinterval, c.Xinterval);
    EXPECT_EQ(record.Yinterval, c.Yinterval);
    EXPECT_EQ(record.Xsteps, c.correctedXsteps);
    EXPECT_EQ(record.Ysteps, c.correctedYsteps);
}

// For 3 by 4 the path is 5, so the periods are 10 * 5 / 3 = 16.7 and 10 * 5 / 4 = 12.5. The
// interval is the whole part, raised by one when the tenths digit is 5 or more: 17 and 13. X is
// slower and gets a fourth tick. The 120 by 119 move gets no extra tick although its intervals are
// 8 and 9; the whole parts of both periods are 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentTimingTest,
    testing::Values(
        TimingCase{"ThreeByFourGivesXOneMoreTick", 3, 4, 1.0, "   16.7", "   12", "   16", "   12",
                   17, 13, 4, 4},
        TimingCase{"XOnlyIgnoresSpeed", 100, 0, 1.8, "   10.0", "    0", "   10", "    0", 10, 0,
                   101, 0},
        TimingCase{"YOnlyIgnoresSpeed", 0, 50, 0.6, "    0.0", "   10", "    0", "   10", 0, 10, 0,
                   51},
        TimingCase{"HighSpeedRoundsHalfUp", 30, 40, 0.6, "   10.0", "    7", "   10", "    7", 10,
                   8, 31, 40},
        TimingCase{"SquareNeedsNoCorrection", 5, 5, 1.0, "   14.1", "   14", "   14", "   14", 14,
                   14, 5, 5},
        TimingCase{"NoMove", 0, 0, 1.0, "    0.0", "    0", "    0", "    0", 0, 0, 0, 0},
        TimingCase{"NegativeCountLeavesPeriodsZero", -5, 3, 1.0, "    0.0", "    0", "    0",
                   "    0", 0, 0, -5, 3},
        // 169 / 120 * 6 is 8.45 exactly, but the extended-precision result stored as a double
        // lies just below it.
        TimingCase{"ExtendedPrecisionLandsBelowHalf", 120, 119, 0.6, "    8.4", "    8", "    8",
                   "    8", 8, 9, 120, 119},
        // 41 / 40 * 10 is exactly 10.25: the text rounds to 10.3, the interval uses the text.
        TimingCase{"ExactQuarterShownRoundedUp", 40, 9, 1.0, "   10.3", "   45", "   10", "   45",
                   10, 46, 40, 10},
        // Seven whole digits: the 7th character is a digit of the whole part.
        TimingCase{"HugePeriodUsesFirstFiveCharacters", 1, 2000000, 1.0, "20000000.0", "   10",
                   "20000", "   10", 20000, 10, 2, 2000000}),
    [](const testing::TestParamInfo<TimingCase>& info) { return info.param.name; });

TEST(SegmentTimingPeriods, DiagonalPeriodsTakeTheSameTimeOnBothAxes) {
    Record record;
    record.Xsteps = 3;
    record.Ysteps = 4;
    computeSegmentTiming(record, 1.8);
    // Period times plotted count is the duration of the move, 90 on both axes (30 * 3 and 22.5 *
    // 4). The literals are needed because record.Xsteps is 4 by now.
    EXPECT_DOUBLE_EQ(record.Xperiod * 3, 10 * 1.8 * 5);
    EXPECT_DOUBLE_EQ(record.Yperiod * 4, 10 * 1.8 * 5);
}

TEST(SegmentTimingPeriods, SingleAxisPeriodIsTheBasePeriod) {
    Record record;
    record.Xsteps = 0;
    record.Ysteps = 7;
    // The factor 1.8 is passed to show that it has no effect when only one axis moves.
    computeSegmentTiming(record, 1.8);
    EXPECT_EQ(record.Xperiod, 0.0);
    EXPECT_EQ(record.Yperiod, 10.0);
}

// A period of six whole digits puts "." where the tenths digit should be.
TEST(SegmentTimingFailure, SixWholeDigitsFailOnTheDotAndKeepTheEarlierIntervals) {
    Record record;
    record.Xsteps = 1;
    record.Ysteps = 9999;
    record.Xinterval = 111;
    record.Yinterval = 222;
    record.Yinterval_text = "stale";

    try {
        // The X period is about 10 * 1.2 * 9999 = 119988, shown as "119988.0". The first five
        // characters give "11998", and the seventh, read as the tenths digit, is the ".", which
        // fails to convert.
        computeSegmentTiming(record, 1.2);
        FAIL() << "expected a conversion error";
    } catch (const ConversionError& error) {
        EXPECT_STREQ(error.what(), "'.' is not a valid integer value");
    }
    EXPECT_EQ(record.Xinterval_text, "11998");
    // The stale text is gone although the failure came from X, so a failed call does change the
    // record's texts. Intervals and counts keep their old values.
    EXPECT_EQ(record.Yinterval_text, "");
    EXPECT_EQ(record.Xinterval, 111);
    EXPECT_EQ(record.Yinterval, 222);
    EXPECT_EQ(record.Xsteps, 1);
    EXPECT_EQ(record.Ysteps, 9999);
}

}  // namespace
}  // namespace steptrace
