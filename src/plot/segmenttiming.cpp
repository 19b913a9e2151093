// Segment timing: tick periods from the step counts, timer intervals from the periods'
// one-decimal texts, and the extra tick for the slower axis.
#include "plot/segmenttiming.h"

#include <cmath>
#include <cstdint>
#include <string_view>

#include "text/fixedformat.h"
#include "text/intconv.h"

namespace steptrace {

namespace {

constexpr double kBasePeriod = 10.0;  // ms per tick of a single-axis move
constexpr int kTextWidth = 7;         // "   16.7": the tenths digit is the 7th character
constexpr int kIntervalChars = 5;     // the whole-millisecond part kept as interval text

// The period of the axis that makes `own` ticks while the other makes `other`, so that
// both take the same time. Computed in extended precision in this exact order (quotient,
// square, +1, root, times 10 f): the stored double's last bit decides the rounding of a
// period lying on a half, such as 8.45 for 120 against 119 ticks at f 0.6.
double diagonalPeriod(std::int32_t own, std::int32_t other, double speedFactor) {
    const long double quotient = static_cast<long double>(other) / static_cast<long double>(own);
    const long double squared = quotient * quotient;
    const long double root = std::sqrt(squared + 1.0L);
    return static_cast<double>(root * (10.0L * static_cast<long double>(speedFactor)));
}

// Whole milliseconds from a period text: its first five characters, plus one when the
// tenths digit (the 7th character) is 5 or more. A period of six whole digits puts "." in
// that place, which fails to convert like any bad number of the plot.
std::int32_t intervalFromText(const std::string& text, const std::string& intervalText) {
    const std::int32_t tenths = strToInt(std::string_view(text).substr(kTextWidth - 1, 1));
    return strToInt(intervalText) + (tenths >= 5 ? 1 : 0);
}

}  // namespace

TimingLabels computeSegmentTiming(Record& record, double speedFactor) {
    const std::int32_t x = record.Xsteps;
    const std::int32_t y = record.Ysteps;

    // A negative count leaves both periods 0.0; speed_factor scales diagonal moves only.
    record.Xperiod = 0.0;
    record.Yperiod = 0.0;
    if (x == 0 && y > 0) {
        record.Yperiod = kBasePeriod;
    } else if (y == 0 && x > 0) {
        record.Xperiod = kBasePeriod;
    } else if (x > 0 && y > 0) {
        record.Xperiod = diagonalPeriod(x, y, speedFactor);
        record.Yperiod = diagonalPeriod(y, x, speedFactor);
    }

    const std::string xText = formatFixed(record.Xperiod, kTextWidth, 1);
    const std::string yText = formatFixed(record.Yperiod, kTextWidth, 1);
    // Cleared before the X interval so that a failing X text leaves no stale Y text.
    record.Yinterval_text.clear();

    TimingLabels labels;
    record.Xinterval_text = xText.substr(0, kIntervalChars);
    labels.xText = xText;
    record.Xinterval = intervalFromText(xText, record.Xinterval_text);

    record.Yinterval_text = yText.substr(0, kIntervalChars);
    labels.yIntervalText = record.Yinterval_text;
    record.Yinterval = intervalFromText(yText, record.Yinterval_text);

    // The slower axis gets one more tick; the record ends when either axis has made its
    // count, so that tick is made only if the faster axis has not finished first.
    if (record.Xinterval > record.Yinterval + 1) {
        ++record.Xsteps;
    } else if (record.Xinterval < record.Yinterval - 1) {
        ++record.Ysteps;
    }
    return labels;
}

}  // namespace steptrace
