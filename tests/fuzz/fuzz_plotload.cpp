// libFuzzer target: arbitrary bytes as a plot file, loaded over an earlier plot.
//
// Each input goes the loader's real way (lines joined, records prepared with their segment
// timing, then committed), once at the default speed and once at "slow", where long diagonal
// periods fail. The loader is checked against a small parser of its own, written here from the
// plot syntax: a successful load holds one record per "P" or "p" of the joined text, with the
// pen, directions and step counts that parser reads, the direction log grows by what it reads,
// and the Ysteps log shown is that of the stored records; a load fails exactly when a number
// does not convert (or a period is too long, or there are too many records). A successful load
// must also fill exactly the positions before end_position and leave every later record alone.
// A violation aborts, and the fuzzer keeps the input. The earlier plot is put back after every
// load, so that each input starts from the same state and a finding reproduces on its own.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plot/plotloader.h"
#include "text/intconv.h"
#include "text/textfile.h"

namespace {

using namespace steptrace;

// More than a row of the table, so that loads end on both sides of a row's end.
constexpr std::int32_t kEarlierRecords = 600;
// Records compared beyond the last position a load could fill.
constexpr std::int32_t kCheckedBeyond = 300;
// The default speed, and "slow", at which the longest diagonal periods fail to convert.
constexpr double kSpeedFactors[] = {1.0, 1.8};

void check(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "fuzz_plotload: property violated: %s\n", property);
        std::abort();
    }
}

// The position of the record with this ordinal (0 is (1, 1)).
Position positionOf(std::int32_t ordinal) {
    return {ordinal / Position::kRecordCols + 1, ordinal % Position::kRecordCols + 1};
}

// Records with varied numbers, both pens and all four sign pairs.
std::string earlierPlotText() {
    std::string text;
    for (std::int32_t i = 0; i < kEarlierRecords; ++i) {
        text += i % 2 == 0 ? "PD" : "pu";
        text += i % 3 == 0 ? '-' : '+';
        text += std::to_string(i * 37 % 1000);
        text += ',';
        text += i % 5 == 0 ? '-' : '+';
        text += std::to_string(i * 91 % 10000);
        text += ";\r\n";
    }
    return text;
}

// The machine's plot and window texts, and a copy of them after the earlier plot's load.
struct Fixture {
    Fixture() {
        commitPlot(preparePlot(earlierPlotText(), plot.table, kSpeedFactors[0]), plot, display);
        for (std::int32_t i = 0; i < Position::kCapacity; ++i) {
            records.push_back(*plot.table.find(positionOf(i)));
        }
        cursor = plot.table.cursor;
        end_position = plot.table.end_position;
        direction_log = plot.direction_log;
        earlierDisplay = display;
    }

    void restore(std::int32_t count) {
        for (std::int32_t i = 0; i < count; ++i) {
            *plot.table.find(positionOf(i)) = records[static_cast<std::size_t>(i)];
        }
        plot.table.cursor = cursor;
        plot.table.end_position = end_position;
        plot.direction_log = direction_log;
        display = earlierDisplay;
    }

    PlotData plot;
    LoadDisplay display;
    std::vector<Record> records;  // the earlier table, in position order
    Position cursor;
    std::int32_t end_position = 0;
    std::string direction_log;
    LoadDisplay earlierDisplay;
};

// What the loader may store in a record's fields, whatever the text says.
void checkRecord(const Record& record) {
    check(record.pen_bits == 0 || record.pen_bits == 16, "pen bits are 0 or 16");
    check(record.Xdir == 0 || record.Xdir == 2, "Xdir is 0 or 2");
    check(record.Ydir == 0 || record.Ydir == 8, "Ydir is 0 or 8");
    check(std::isfinite(record.Xperiod) && record.Xperiod >= 0.0, "Xperiod is finite, >= 0");
    check(std::isfinite(record.Yperiod) && record.Yperiod >= 0.0, "Yperiod is finite, >= 0");
    check(record.Xinterval >= 0 && record.Yinterval >= 0, "intervals are >= 0");
    check(record.Xinterval_text.size() <= 5 && record.Yinterval_text.size() <= 5,
          "interval texts have at most 5 characters");
}

// The plot syntax again, read independently of the loader: a record starts at every "P" or
// "p"; after it come the pen letter, the X sign, up to four X digits and ",", then for every ","
// in the five places after the X sign a Y sign and up to five characters towards ";" (the
// characters of all such passes together are the Y digits). Characters past the end read as 0.
struct ReferenceRecord {
    std::optional<std::int32_t> pen_bits;  // none: the letter sets nothing
    std::optional<std::int32_t> Xdir;
    std::optional<std::int32_t> Ydir;
    std::int32_t Xsteps = 0;  // before segment timing gives the slower axis one more tick
    std::int32_t Ysteps = 0;
    int commaPasses = 0;                   // each appends Xdir and "," to the direction log
    std::optional<std::string> badNumber;  // the first text that is not an integer
};

// The integer rule of the plot file: blanks first; then "$", "x", "X", "0x" or "0X" and one
// to eight hex digits, which fill 32 bits; or an optional sign and decimal digits in range.
std::optional<std::int32_t> referenceInteger(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    std::size_t hexPrefix = 0;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        hexPrefix = 2;
    } else if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) {
        hexPrefix = 1;
    }
    if (hexPrefix != 0) {
        const std::string_view digits = text.substr(hexPrefix);
        std::uint32_t value = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
        if (digits.empty() || digits.size() > 8 || error != std::errc() ||
            end != digits.data() + digits.size()) {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(value);
    }
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::int64_t magnitude = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), magnitude, 10);
    if (error != std::errc() || magnitude > std::int64_t{1} << 31 ||
        (!negative && magnitude == std::int64_t{1} << 31)) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

ReferenceRecord referenceRecord(std::string_view text, std::size_t start) {
    const auto at = [&](std::size_t offset) {
        return start + offset < text.size() ? text[start + offset] : '\0';
    };
    const auto number = [](ReferenceRecord& record, std::string_view digits) {
        const std::optional<std::int32_t> value = referenceInteger(digits);
        if (!value && !record.badNumber) record.badNumber = std::string(digits);
        return value.value_or(0);
    };
    ReferenceRecord record;
    const char pen = at(1);
    if (pen == 'U' || pen == 'u') record.pen_bits = 16;
    if (pen == 'D' || pen == 'd') record.pen_bits = 0;
    if (at(2) == '-') record.Xdir = 2;
    if (at(2) == '+') record.Xdir = 0;
    for (std::size_t comma = 3; comma <= 7; ++comma) {
        if (at(comma) == ',') {
            record.Xsteps = number(record, text.substr(start + 3, comma - 3));
            break;
        }
    }
    std::string ydigits;
    for (std::size_t comma = 3; comma <= 7; ++comma) {
        if (at(comma) != ',') continue;
        if (at(comma + 1) == '-') record.Ydir = 0;
        if (at(comma + 1) == '+') record.Ydir = 8;
        ++record.commaPasses;
        for (std::size_t place = comma + 2; place <= comma + 6; ++place) {
            if (at(place) == ';') {
                record.Ysteps = number(record, ydigits);
                return record;
            }
            ydigits += at(place);
        }
    }
    return record;
}

std::vector<ReferenceRecord> referenceRecords(std::string_view text) {
    std::vector<ReferenceRecord> records;
    for (std::size_t start = 0; start < text.size(); ++start) {
        if (text[start] == 'P' || text[start] == 'p') {
            records.push_back(referenceRecord(text, start));
        }
    }
    return records;
}

// A message as the window gets it: a C string, which a NUL byte in a number ends.
std::string asShown(std::string message) {
    message.resize(std::strlen(message.c_str()));
    return message;
}

void loadOnce(Fixture& f, const std::string& plotText, double speedFactor,
              const std::vector<ReferenceRecord>& expected, std::int32_t checked) {
    const bool tooMany = expected.size() > static_cast<std::size_t>(Position::kCapacity);
    const auto firstBad = std::find_if(expected.begin(), expected.end(),
                                       [](const ReferenceRecord& r) { return r.badNumber; });
    std::optional<PreparedLoad> load;
    try {
        load = preparePlot(plotText, f.plot.table, speedFactor);
    } catch (const ConversionError& error) {
        check(!tooMany, "too many records are refused before any number is read");
        const std::string_view message = error.what();
        const bool namesFirstBadNumber =
            firstBad != expected.end() &&
            message == asShown("'" + *firstBad->badNumber + "' is not a valid integer value");
        // A period too long for its text fails on the "." in the place of its tenths.
        const bool periodTooLong = message == "'.' is not a valid integer value";
        check(namesFirstBadNumber || periodTooLong,
              "a load fails on the first number that does not convert, naming it");
        return;
    } catch (const CapacityError&) {
        check(tooMany, "only more records than the table holds are refused");
        return;
    }
    check(!tooMany, "more records than the table holds are refused");
    check(firstBad == expected.end(), "a number that does not convert fails the load");

    const std::vector<Record> prepared = load->records;
    const std::optional<TimingLabels> labels = load->labels;
    commitPlot(std::move(*load), f.plot, f.display);

    const auto filled = static_cast<std::int32_t>(prepared.size());
    check(prepared.size() == expected.size(), "one record for every P or p of the text");
    const Position after = positionOf(filled);
    const RecordTable& table = f.plot.table;
    check(table.cursor == after, "the cursor stays on the first position not filled");
    check(table.end_position == after.index(), "end_position is that position's index");
    std::string directionLogTail;
    std::string Ysteps_log;
    for (std::int32_t i = 0; i < filled; ++i) {
        const Record& record = *table.find(positionOf(i));
        const Record& before = f.records[static_cast<std::size_t>(i)];
        const ReferenceRecord& text = expected[static_cast<std::size_t>(i)];
        check(record == prepared[static_cast<std::size_t>(i)], "each prepared record is stored");
        checkRecord(record);
        check(record.pen_bits == text.pen_bits.value_or(before.pen_bits),
              "the pen is the text's, or the earlier record's");
        check(record.Xdir == text.Xdir.value_or(before.Xdir),
              "Xdir is the text's, or the earlier record's");
        check(record.Ydir == text.Ydir.value_or(before.Ydir),
              "Ydir is the text's, or the earlier record's");
        // Segment timing gives the slower axis one more tick.
        const bool xSlower = record.Xinterval > record.Yinterval + 1;
        const bool ySlower = record.Xinterval < record.Yinterval - 1;
        check(record.Xsteps == std::int64_t{text.Xsteps} + (xSlower ? 1 : 0),
              "Xsteps is the text's, and one more on the slower axis");
        check(record.Ysteps == std::int64_t{text.Ysteps} + (ySlower ? 1 : 0),
              "Ysteps is the text's, and one more on the slower axis");
        for (int pass = 0; pass < text.commaPasses; ++pass) {
            directionLogTail += std::to_string(record.Xdir) + ",";
        }
        Ysteps_log += std::to_string(record.Ysteps) + ",";
    }
    for (std::int32_t i = filled; i < checked; ++i) {
        check(*table.find(positionOf(i)) == f.records[static_cast<std::size_t>(i)],
              "records beyond end_position are left alone");
    }
    check(f.plot.direction_log == f.direction_log + directionLogTail,
          "the direction log grows by Xdir for every comma the Y parts pass");
    check(f.display.ystepsLogText == Ysteps_log, "Edit5 shows the stored records' Ysteps");
    const std::string endText = intToStr(table.end_position);
    check(f.display.directionLogText == f.plot.direction_log + ";" + endText,
          "Edit6 shows log;end");
    check(f.display.endPositionText == endText, "Label9 shows end_position");
    check(f.display.xText == (labels ? labels->xText : f.earlierDisplay.xText),
          "Label1 shows the last record's X text");
    check(f.display.yIntervalText ==
              (labels ? labels->yIntervalText : f.earlierDisplay.yIntervalText),
          "Label2 shows the last record's Y interval text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture& fixture = *new Fixture;
    const std::string plotText =
        joinLines(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::vector<ReferenceRecord> expected = referenceRecords(plotText);
    const auto mostRecords = static_cast<std::int32_t>(
        std::min<std::size_t>(expected.size(), static_cast<std::size_t>(Position::kCapacity)));
    const std::int32_t checked = std::min(Position::kCapacity, mostRecords + kCheckedBeyond);
    for (const double speedFactor : kSpeedFactors) {
        loadOnce(fixture, plotText, speedFactor, expected, checked);
        fixture.restore(checked);
    }
    return 0;
}
