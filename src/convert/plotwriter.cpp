// Writing records as plot file text.
#include "convert/plotwriter.h"

#include <charconv>

namespace steptrace::convert {

namespace {

constexpr std::size_t kLongestRecordChars = 15;  // "PD+9999,-9999;\r\n" less one

// The sign character comes from `sign` alone, so `ticks` must not be negative: -1 with 45 gives
// "-45", +1 with 0 gives "+0".
void appendNumber(std::string& text, std::int32_t sign, std::int32_t ticks) {
    text += sign < 0 ? '-' : '+';
    char digits[8];
    // to_chars writes no terminator, so `end` marks where the digits stop.
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, ticks);
    text.append(digits, end);
}

}  // namespace

std::string writePlot(const std::vector<PlotRecord>& records) {
    std::string text;
    // Sixteen characters per record, enough for four-digit numbers, so appending never
    // reallocates: 100 records reserve 1600.
    text.reserve(records.size() * (kLongestRecordChars + 1));
    for (const PlotRecord& record : records) {
        text += record.penDown ? "PD" : "PU";
        appendNumber(text, record.xSign, record.xTicks);
        text += ',';
        appendNumber(text, record.ySign, record.yTicks);
        text += ";\r\n";
    }
    return text;
}

}  // namespace steptrace::convert
