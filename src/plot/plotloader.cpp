// Loading a plot: the scan of the plot text into prepared records, and their commit to the
// table, the logs and the window texts.
#include "plot/plotloader.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "plot/plotparser.h"
#include "text/intconv.h"
#include "text/messages.h"
#include "text/textfile.h"

namespace steptrace {

namespace {

// A plot with more records than the table holds is refused whole, before anything is
// parsed, so the table is never written past its last position.
void checkCapacity(std::size_t recordCount) {
    if (recordCount > static_cast<std::size_t>(Position::kCapacity)) {
        throw CapacityError(messages::tooManyRecords(Position::kCapacity));
    }
}

// Typical lengths of one record's log entries ("0," and "45,"), to size the logs once.
constexpr std::size_t kDirectionEntryChars = 2;
constexpr std::size_t kYstepsEntryChars = 4;

}  // namespace

PreparedLoad preparePlot(std::string_view plotText, const RecordTable& table, double speedFactor) {
    // Every "P" or "p" starts a record, wherever it stands, so counting them gives the
    // number of records before any is parsed.
    const auto recordCount =
        static_cast<std::size_t>(std::count_if(plotText.begin(), plotText.end(), isRecordStart));
    checkCapacity(recordCount);

    PreparedLoad load;
    load.records.reserve(recordCount);
    load.directionLogTail.reserve(recordCount * kDirectionEntryChars);
    load.Ysteps_log.reserve(recordCount * kYstepsEntryChars);

    Position position{1, 1};
    // The scan goes on at p + 1 after a record, so a "P" inside a record starts another.
    for (std::size_t p = 1; p <= plotText.size(); ++p) {
        if (!startsRecord(plotText, p)) {
            continue;
        }
        // A field the text leaves unset (an unknown pen letter or sign) keeps what the
        // table holds at this position.
        Record& record = load.records.emplace_back(*table.find(position));
        parsePen(plotText, p, record);
        process_Xdata(plotText, p, record);
        process_Ydata(plotText, p, record, load.directionLogTail);
        load.labels = computeSegmentTiming(record, speedFactor);
        load.Ysteps_log += intToStr(record.Ysteps);
        load.Ysteps_log += ',';
        position.advance();
    }
    return load;
}

namespace {

// Writes the records from (1, 1) on and sets end_position to the first position not filled.
void writeRecords(std::vector<Record>& records, RecordTable& table) {
    Position position{1, 1};
    for (Record& record : records) {
        *table.find(position) = std::move(record);
        position.advance();
    }
    table.end_position = position.index();
}

// The part of a commit after the records: the cursor, the logs and the display.
void commitTexts(PreparedLoad&& load, PlotData& plot, LoadDisplay& display) {
    // The cursor stays on the first position not filled, as "Load file" leaves it.
    const std::int32_t end = plot.table.end_position;
    plot.table.cursor = Position{end / Position::kCols + 1, end % Position::kCols + 1};
    plot.direction_log += load.directionLogTail;
    display.ystepsLogText = std::move(load.Ysteps_log);
    if (load.labels) {
        display.xText = std::move(load.labels->xText);
        display.yIntervalText = std::move(load.labels->yIntervalText);
    }
    showPositionTexts(plot, display);
}

}  // namespace

void commitPlot(PreparedLoad&& load, PlotData& plot, LoadDisplay& display) {
    checkCapacity(load.records.size());
    writeRecords(load.records, plot.table);
    commitTexts(std::move(load), plot, display);
}

PreparedLoad stagePlotFile(const std::string& path, RecordTable& table, double speedFactor) {
    PreparedLoad load = preparePlotFile(path, table, speedFactor);
    writeRecords(load.records, table);
    load.records = {};  // freed here, not where the load is committed
    return load;
}

void commitStaged(RecordTable& staged, PreparedLoad&& rest, PlotData& plot, LoadDisplay& display) {
    plot.table.swapRecords(staged);
    plot.table.end_position = staged.end_position;
    commitTexts(std::move(rest), plot, display);
}

void showPositionTexts(const PlotData& plot, LoadDisplay& display) {
    const std::string endPosition = intToStr(plot.table.end_position);
    display.directionLogText = plot.direction_log + ";" + endPosition;
    display.endPositionText = endPosition;
}

PreparedLoad preparePlotFile(const std::string& path, const RecordTable& table,
                             double speedFactor) {
    return preparePlot(joinLines(readFileBytes(path)), table, speedFactor);
}

void loadPlotFile(const std::string& path, PlotData& plot, double speedFactor, LoadDisplay& display,
                  const std::function<void()>& beforeCommit) {
    PreparedLoad load = preparePlotFile(path, plot.table, speedFactor);
    if (beforeCommit) {
        beforeCommit();
    }
    commitPlot(std::move(load), plot, display);
}

}  // namespace steptrace
