// Loading a plot: file text -> records, all or nothing.
//
// A load is prepared against the current table without changing anything, then committed.
// A load that fails (file error, conversion error, too many records) leaves the table, the
// cursor, end_position, the direction log and every window text as they were.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "plot/plotdata.h"
#include "plot/segmenttiming.h"

namespace steptrace {

// A plot with more records than the table holds.
class CapacityError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The texts a load writes, which the window shows in its controls (named there).
struct LoadDisplay {
    std::string xText = "0";                 // X text of the last loaded record
    std::string yIntervalText = "0";         // Y interval text of the last loaded record
    std::string endPositionText = "Label9";  // end_position; the control's caption until a load
    std::string ystepsLogText;               // Ysteps_log of the last load
    std::string directionLogText;            // direction_log + ";" + end_position

    bool operator==(const LoadDisplay&) const = default;
};

struct PreparedLoad {
    std::vector<Record> records;         // the records from position (1, 1) on
    std::string directionLogTail;        // what the load appends to the direction log
    std::string Ysteps_log;              // each record's final Ysteps and ","
    std::optional<TimingLabels> labels;  // the last record's texts; none for an empty plot
};

// Parses `plotText` into records, each starting from what the table holds at its position
// (a field the text leaves unset keeps its old value). Changes nothing. Throws CapacityError
// for more records than the table holds, ConversionError for a number that does not convert.
PreparedLoad preparePlot(std::string_view plotText, const RecordTable& table, double speedFactor);

// Writes the records from (1, 1) on, leaves the cursor on the first position not filled,
// sets end_position, appends to the direction log and updates the display.
void commitPlot(PreparedLoad&& load, PlotData& plot, LoadDisplay& display);

// Prepares the plot file at `path` against `table` as preparePlotFile does, then writes its
// records into `table` from (1, 1) on as commitPlot does, and sets the table's end_position.
// Returns the rest of the load (its records moved out). Throws as preparePlotFile does, and
// then leaves `table` as it was.
PreparedLoad stagePlotFile(const std::string& path, RecordTable& table, double speedFactor);

// Commits a load staged by stagePlotFile in `staged`: `plot`'s table takes the staged records
// in exchange for its own (`staged` keeps those), then the rest goes as commitPlot does it.
// Takes no longer than the texts of the load.
void commitStaged(RecordTable& staged, PreparedLoad&& rest, PlotData& plot, LoadDisplay& display);

// The direction log and end_position texts (also after a cancelled dialog).
void showPositionTexts(const PlotData& plot, LoadDisplay& display);

// Reads the plot file at `path` and prepares it as preparePlot does; changes nothing. Throws the
// file errors too.
PreparedLoad preparePlotFile(const std::string& path, const RecordTable& table, double speedFactor);

// "Load file" after the dialog: read, prepare, run `beforeCommit` (if set), commit.
void loadPlotFile(const std::string& path, PlotData& plot, double speedFactor, LoadDisplay& display,
                  const std::function<void()>& beforeCommit = {});

}  // namespace steptrace
