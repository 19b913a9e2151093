// Reading one record's pen, X and Y parts from the plot text.
#include "plot/plotparser.h"

#include <array>

#include "port/datalines.h"
#include "text/intconv.h"

namespace steptrace {

namespace {

// Places searched after the sign for the "," of the X part and after each Y sign for the
// ";": at most four digits fit before the delimiter.
constexpr std::size_t kDigitPlaces = 5;

// A "-" X part turns the X motor clockwise, a "+" Y part the Y motor.
constexpr std::int32_t kPenUp = kPenLine;
constexpr std::int32_t kPenDown = 0;
constexpr std::int32_t kXdirMinus = kXDirectionLine;
constexpr std::int32_t kXdirPlus = 0;
constexpr std::int32_t kYdirMinus = 0;
constexpr std::int32_t kYdirPlus = kYDirectionLine;

}  // namespace

char plotCharAt(std::string_view plotText, std::size_t position) {
    return position >= 1 && position <= plotText.size() ? plotText[position - 1] : '\0';
}

bool isRecordStart(char c) {
    return c == 'P' || c == 'p';
}

bool startsRecord(std::string_view plotText, std::size_t p) {
    return isRecordStart(plotCharAt(plotText, p));
}

void parsePen(std::string_view plotText, std::size_t p, Record& record) {
    const char pen = upperAscii(plotCharAt(plotText, p + 1));
    if (pen == 'U') {
        record.pen_bits = kPenUp;
    } else if (pen == 'D') {
        record.pen_bits = kPenDown;
    }
}

void process_Xdata(std::string_view plotText, std::size_t p, Record& record) {
    record.Xsteps = 0;
    record.Xperiod = 0.0;
    const char sign = plotCharAt(plotText, p + 2);
    if (sign == '-') {
        record.Xdir = kXdirMinus;
    } else if (sign == '+') {
        record.Xdir = kXdirPlus;
    }
    // The X digits are the characters between the sign and the comma; a comma found means
    // all of them lie inside the text, so they are viewed in place.
    for (std::size_t k = 1; k <= kDigitPlaces; ++k) {
        if (plotCharAt(plotText, p + 2 + k) == ',') {
            record.Xsteps = strToInt(plotText.substr(p + 2, k - 1));
            return;
        }
    }
}

void process_Ydata(std::string_view plotText, std::size_t p, Record& record,
                   std::string& directionLog) {
    record.Ysteps = 0;
    record.Yperiod = 0.0;
    // Every comma pass that finds no ";" leaves its characters here for the next pass.
    std::array<char, kDigitPlaces * kDigitPlaces> ydigits{};
    std::size_t ydigitsLength = 0;
    for (std::size_t i = 1; i <= kDigitPlaces; ++i) {
        const std::size_t comma = p + 2 + i;
        if (plotCharAt(plotText, comma) != ',') {
            continue;
        }
        const char sign = plotCharAt(plotText, comma + 1);
        if (sign == '-') {
            record.Ydir = kYdirMinus;
        } else if (sign == '+') {
            record.Ydir = kYdirPlus;
        }
        directionLog += intToStr(record.Xdir);
        directionLog += ',';
        for (std::size_t j = 1; j <= kDigitPlaces; ++j) {
            const char c = plotCharAt(plotText, comma + 1 + j);
            if (c == ';') {
                record.Ysteps = strToInt(std::string_view(ydigits.data(), ydigitsLength));
                return;
            }
            ydigits[ydigitsLength++] = c;
        }
    }
}

}  // namespace steptrace
