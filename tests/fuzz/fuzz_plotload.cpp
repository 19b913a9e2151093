// libFuzzer target: arbitrary bytes as a plot file, loaded over an earlier plot.
//
// Each input goes the loader's real way (lines joined, records prepared with their segment
// timing, then committed), once at the default speed and once at "slow", where long diagonal
// periods fail. A failed load must leave the table, the cursor, end_position, the direction log
// and the window texts as they were; a successful one must fill exactly the positions before
// end_position and leave every later record alone. A violation aborts, and the fuzzer keeps the
// input. The earlier plot is put back after every load, so that each input starts from the same
// state and a finding reproduces on its own.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/intconv.h"
#include "platform/textfile.h"
#include "plot/plotloader.h"
#include "plot/plotparser.h"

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

    // Whether the first `count` records, the cursor, end_position, the log and the texts are
    // still those of the earlier plot.
    bool unchanged(std::int32_t count) const {
        for (std::int32_t i = 0; i < count; ++i) {
            if (!(*plot.table.find(positionOf(i)) == records[static_cast<std::size_t>(i)])) {
                return false;
            }
        }
        return plot.table.cursor == cursor && plot.table.end_position == end_position &&
               plot.direction_log == direction_log && display == earlierDisplay;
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

void loadOnce(Fixture& f, const std::string& plotText, double speedFactor, std::int32_t mostRecords,
              std::int32_t checked) {
    std::optional<PreparedLoad> load;
    try {
        load = preparePlot(plotText, f.plot.table, speedFactor);
    } catch (const ConversionError& error) {
        // The message is read as the C string the window gets: a NUL byte in the number ends it.
        const std::string_view message = error.what();
        check(message.starts_with("'") && (message.ends_with("' is not a valid integer value") ||
                                           plotText.find('\0') != std::string::npos),
              "a conversion error names the text");
        check(f.unchanged(checked), "a failed load changes nothing");
        return;
    } catch (const CapacityError&) {
        check(f.unchanged(checked), "a refused plot changes nothing");
        return;
    }
    check(f.unchanged(checked), "preparing a load changes nothing");

    const std::vector<Record> prepared = load->records;
    const std::string logTail = load->directionLogTail;
    const std::string Ysteps_log = load->Ysteps_log;
    const std::optional<TimingLabels> labels = load->labels;
    commitPlot(std::move(*load), f.plot, f.display);

    const auto filled = static_cast<std::int32_t>(prepared.size());
    check(filled <= mostRecords, "no more records than the text has record starts");
    const Position after = positionOf(filled);
    const RecordTable& table = f.plot.table;
    check(table.cursor == after, "the cursor stays on the first position not filled");
    check(table.end_position == after.index(), "end_position is that position's index");
    for (std::int32_t i = 0; i < filled; ++i) {
        const Record& record = *table.find(positionOf(i));
        check(record == prepared[static_cast<std::size_t>(i)], "each prepared record is stored");
        checkRecord(record);
    }
    for (std::int32_t i = filled; i < checked; ++i) {
        check(*table.find(positionOf(i)) == f.records[static_cast<std::size_t>(i)],
              "records beyond end_position are left alone");
    }
    check(f.plot.direction_log == f.direction_log + logTail, "the direction log only grows");
    check(f.display.Edit5 == Ysteps_log, "Edit5 shows the Ysteps log");
    const std::string endText = intToStr(table.end_position);
    check(f.display.Edit6 == f.plot.direction_log + ";" + endText, "Edit6 shows log;end");
    check(f.display.Label9 == endText, "Label9 shows end_position");
    check(f.display.Label1 == (labels ? labels->Label1 : f.earlierDisplay.Label1),
          "Label1 shows the last record's X text");
    check(f.display.Label2 == (labels ? labels->Label2 : f.earlierDisplay.Label2),
          "Label2 shows the last record's Y interval text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture& fixture = *new Fixture;
    const std::string plotText =
        joinLines(std::string_view(reinterpret_cast<const char*>(data), size));
    // Every "P" or "p" starts a record, so no load fills more positions than there are.
    const auto starts = std::count_if(plotText.begin(), plotText.end(), isRecordStart);
    const auto mostRecords =
        static_cast<std::int32_t>(std::min<std::ptrdiff_t>(starts, Position::kCapacity));
    const std::int32_t checked = std::min(Position::kCapacity, mostRecords + kCheckedBeyond);
    for (const double speedFactor : kSpeedFactors) {
        loadOnce(fixture, plotText, speedFactor, mostRecords, checked);
        fixture.restore(checked);
    }
    return 0;
}
