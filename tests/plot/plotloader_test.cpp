// Loading plots: the scan, the cursor and end_position, the logs and window texts, and
// loads that fail without changing anything.
#include "plot/plotloader.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tablesnapshot.h"
#include "text/intconv.h"
#include "text/messages.h"

namespace steptrace {
namespace {

// The trailing slash lets the tests append a bare file name.
const std::string kPlots = std::string(STEPTRACE_FIXTURES) + "/plots/";

// `count` records with varied numbers, both pens and all four sign pairs; some are
// single-axis moves. `seed` makes two plots differ.
std::string generatedPlot(int count, int seed) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += i % 2 == 0 ? "PD" : "pu";
        text += i % 3 == 0 ? '-' : '+';
        // The remainders keep X to three digits and Y to four, because the parser leaves a
        // five-digit number at zero. With seed 1 the first two records are "PD-1,-7;" and
        // "pu+38,+98;".
        text += std::to_string((i * 37 + seed) % 1000);
        text += ',';
        text += i % 5 == 0 ? '-' : '+';
        text += std::to_string((i * 91 + seed * 7) % 10000);
        text += ";\r\n";
    }
    return text;
}

// Runs the prepare and commit steps directly on a text, without a file or a beforeCommit hook. The
// current table is an input to preparePlot because fields that the text leaves unset take their
// values from it.
void loadText(std::string_view text, PlotData& plot, LoadDisplay& display,
              double speedFactor = 1.0) {
    commitPlot(preparePlot(text, plot.table, speedFactor), plot, display);
}

// Everything a load may change.
struct LoadState {
    // Includes the records behind end_position, so a write beyond the current plot is noticed too.
    std::vector<Record> records;
    Position cursor;
    std::int32_t end_position;
    std::string direction_log;
    LoadDisplay display;
};

LoadState stateOf(const PlotData& plot, const LoadDisplay& display) {
    return {allRecords(plot.table), plot.table.cursor, plot.table.end_position, plot.direction_log,
            display};
}

void expectSameState(const LoadState& before, const LoadState& after) {
    // Comparing inside EXPECT_TRUE reports a mismatch with the short message instead of printing
    // the record lists.
    EXPECT_TRUE(before.records == after.records) << "a record changed";
    EXPECT_EQ(before.cursor.row, after.cursor.row);
    EXPECT_EQ(before.cursor.col, after.cursor.col);
    EXPECT_EQ(before.end_position, after.end_position);
    EXPECT_EQ(before.direction_log, after.direction_log);
    EXPECT_TRUE(before.display == after.display) << "a window text changed";
}

// A fresh table per test: loads leave records behind, and tests must not see each other's.
class PlotLoaderTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // mkdtemp replaces the six X's in place, so it needs a writable string that outlives the
        // call. The derived fixtures inherit this function and run it once for each of their
        // suites; suites run one after another, so sharing the static tempDir_ works as long as
        // each teardown removes its own directory.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "steptrace-plot-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        tempDir_ = pattern;
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(tempDir_); }

    static std::string writeTempPlot(const std::string& name, const std::string& text) {
        const std::string path = tempDir_ + "/" + name;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed to the loader. Binary mode keeps the \r\n pairs as
        // written.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::unique_ptr<PlotData> plot_ = std::make_unique<PlotData>();
    // Must stay declared after plot_: members are initialised in declaration order, and this
    // reference binds to the object plot_ owns.
    PlotData& plot = *plot_;
    LoadDisplay display;

private:
    static inline std::string tempDir_;
};

TEST_F(PlotLoaderTest, TypicalMoveFillsRecordLogsAndTexts) {
    loadPlotFile(kPlots + "typical.mind", plot, 1.0, display);

    const Record& record = *plot.table.find({1, 1});
    EXPECT_EQ(record.pen_bits, 0);
    EXPECT_EQ(record.Xdir, 0);
    EXPECT_EQ(record.Ydir, 8);
    // These are the numbers of a 3 by 4 move at speed 1.0. The periods are 50 / 3 = 16.7 and 50 /
    // 4 = 12.5, which round to intervals of 17 and 13, and X, the slower axis, goes from 3 ticks
    // to 4.
    EXPECT_EQ(record.Xsteps, 4);
    EXPECT_EQ(record.Ysteps, 4);
    EXPECT_EQ(record.Xinterval, 17);
    EXPECT_EQ(record.Yinterval, 13);
    EXPECT_EQ(plot.direction_log, "0,");
    EXPECT_EQ(display.ystepsLogText, "4,");
    // The window text is the direction log, a ";" and then end_position; the log itself holds only
    // the "0,".
    EXPECT_EQ(display.directionLogText, "0,;1");
    EXPECT_EQ(display.endPositionText, "1");
    EXPECT_EQ(display.xText, "   16.7");
    EXPECT_EQ(display.yIntervalText, "   12");
}

// Edit5 is the expected Y steps log text, and Edit6 the expected direction log text with ";" and
// end_position at its end.
struct FileCase {
    const char* name;
    const char* file;
    std::int32_t end_position;
    std::string Edit5;
    std::string Edit6;
};

void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

class PlotFileFormatTest : public PlotLoaderTest, public testing::WithParamInterface<FileCase> {};

TEST_P(PlotFileFormatTest, LoadsTheRecordsOfTheFile) {
    const FileCase& c = GetParam();
    loadPlotFile(kPlots + c.file, plot, 1.0, display);
    EXPECT_EQ(plot.table.end_position, c.end_position);
    // index() counts from 0 at {1, 1}, so a cursor resting just behind the last record has the
    // same index as end_position.
    EXPECT_EQ(plot.table.cursor.index(), c.end_position);
    EXPECT_EQ(display.ystepsLogText, c.Edit5);
    EXPECT_EQ(display.directionLogText, c.Edit6);
    EXPECT_EQ(display.endPositionText, std::to_string(c.end_position));
}

INSTANTIATE_TEST_SUITE_P(
    Files, PlotFileFormatTest,
    testing::Values(FileCase{"OneLine", "one_line.txt", 2, "4,1,", "0,0,;2"},
                    FileCase{"CrLfLines", "two_lines_crlf.mind", 2, "4,1,", "0,0,;2"},
                    FileCase{"LfLines", "two_lines_lf.txt", 2, "4,1,", "0,0,;2"},
                    FileCase{"EndOfFileByte", "end_of_file_byte.mind", 1, "4,", "0,;1"},
                    FileCase{"EmptyFile", "empty.mind", 0, "", ";0"},
                    FileCase{"NoRecordStart", "no_records.txt", 0, "", ";0"}),
    [](const testing::TestParamInfo<FileCase>& info) { return info.param.name; });

// A carriage return ends a line and vanishes; a lone line feed stays as a character, here
// where the Y sign should be, so Ydir keeps the table's value.
TEST_F(PlotLoaderTest, RecordSplitAcrossLinesNeedsCrLf) {
    loadPlotFile(kPlots + "split_crlf.mind", plot, 1.0, display);
    EXPECT_EQ(plot.table.find({1, 1})->Ydir, 8);
    EXPECT_EQ(plot.table.find({1, 1})->Ysteps, 4);

    // A second, fresh table is needed here: in the first one Ydir is already 8, and a sign that
    // was not read would leave that 8 in place and look like a success.
    auto other = std::make_unique<PlotData>();
    loadPlotFile(kPlots + "split_lf.txt", *other, 1.0, display);
    EXPECT_EQ(other->table.find({1, 1})->Ydir, 0);
    EXPECT_EQ(other->table.find({1, 1})->Ysteps, 4);
}

TEST_F(PlotLoaderTest, PInsideARecordStartsAnotherRecord) {
    // The first record takes the inner P as its unknown X sign and reads 5 and 3. The second
    // starts at that P, takes "5" as its pen letter and "," as its sign, and finds no comma in
    // "+3;", so both counts stay 0. It still adds "0," to the Y steps log but nothing to the
    // direction log.
    const PreparedLoad load = preparePlot("PDP5,+3;", plot.table, 1.0);
    ASSERT_EQ(load.records.size(), 2u);
    EXPECT_EQ(load.records[0].Xsteps, 5);
    EXPECT_EQ(load.records[0].Ysteps, 4);  // 3 and the slower axis's extra tick
    EXPECT_EQ(load.records[1].Xsteps, 0);
    EXPECT_EQ(load.records[1].Ysteps, 0);
    EXPECT_EQ(load.Ysteps_log, "4,0,");
    EXPECT_EQ(load.directionLogTail, "0,");
}

TEST_F(PlotLoaderTest, FieldsTheTextLeavesUnsetKeepTheTablesValues) {
    loadText("pu-10,-20;", plot, display);
    // The pen letter X and the signs * and ? are all unknown, so pen and directions stay as the
    // first load left them, while the counts are replaced. Equal counts also mean that no extra
    // tick is added.
    loadText("PX*5,?5;", plot, display);
    const Record& record = *plot.table.find({1, 1});
    EXPECT_EQ(record.pen_bits, 16);
    EXPECT_EQ(record.Xdir, 2);
    EXPECT_EQ(record.Ydir, 0);
    EXPECT_EQ(record.Xsteps, 5);
    EXPECT_EQ(record.Ysteps, 5);
}

struct CursorCase {
    const char* name;
    int records;
    Position cursor;
    std::int32_t end_position;
};

void PrintTo(const CursorCase& c, std::ostream* os) {
    *os << c.name;
}

class PlotLoaderCursorTest : public PlotLoaderTest,
                             public testing::WithParamInterface<CursorCase> {};

TEST_P(PlotLoaderCursorTest, CursorStopsOnTheFirstPositionNotFilled) {
    const CursorCase& c = GetParam();
    loadText(generatedPlot(c.records, 1), plot, display);
    EXPECT_EQ(plot.table.cursor.row, c.cursor.row);
    EXPECT_EQ(plot.table.cursor.col, c.cursor.col);
    EXPECT_EQ(plot.table.end_position, c.end_position);
    EXPECT_EQ(display.endPositionText, std::to_string(c.end_position));
    EXPECT_TRUE(display.directionLogText.ends_with(";" + std::to_string(c.end_position)));
}

// A row holds 254 records but takes up 255 indexes, so end_position runs ahead of the record count
// by one for each row filled: 254 records end at 255, and 255 records at 256. The full table is
// 255 rows of 254, or 64770 records, and ends at 255 * 255 with the cursor in row 256.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlotLoaderCursorTest,
    testing::Values(CursorCase{"ThreeRecords", 3, {1, 4}, 3},
                    CursorCase{"FullFirstRow", 254, {2, 1}, 255},
                    CursorCase{"OneIntoSecondRow", 255, {2, 2}, 256},
                    CursorCase{"FullTable", Position::kCapacity, {256, 1}, 255 * 255}),
    [](const testing::TestParamInfo<CursorCase>& info) { return info.param.name; });

TEST_F(PlotLoaderTest, ShorterPlotLeavesTheLongerPlotsTailBehindEndPosition) {
    loadText(generatedPlot(20, 1), plot, display);
    const std::vector<Record> first = allRecords(plot.table);
    // The other seed makes the overwritten records differ: record 1 changes from "PD-1,-7;" to
    // "PD-2,-14;". With the same seed the first loop could not tell an overwrite from no write.
    loadText(generatedPlot(5, 2), plot, display);

    const std::vector<Record> second = allRecords(plot.table);
    EXPECT_EQ(plot.table.end_position, 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(second[i] == first[i]) << "record " << i + 1 << " not overwritten";
    }
    for (int i = 5; i < 20; ++i) {
        EXPECT_TRUE(second[i] == first[i]) << "record " << i + 1 << " changed";
    }
}

TEST_F(PlotLoaderTest, LoadingTwiceDoublesTheDirectionLog) {
    loadPlotFile(kPlots + "two_lines_crlf.mind", plot, 1.0, display);
    const std::string once = plot.direction_log;
    loadPlotFile(kPlots + "two_lines_crlf.mind", plot, 1.0, display);
    // A load appends to the direction log but builds the Y steps log anew, so only the first one
    // doubles.
    EXPECT_EQ(plot.direction_log, once + once);
    EXPECT_EQ(display.directionLogText, once + once + ";2");
    EXPECT_EQ(display.ystepsLogText, "4,1,");
}

TEST_F(PlotLoaderTest, EmptyLoadKeepsTheTimingLabels) {
    loadPlotFile(kPlots + "typical.mind", plot, 1.0, display);
    // With no record there is no timing to show, so the two timing texts stay from the load
    // before, while the logs and the cursor are still updated.
    loadPlotFile(kPlots + "empty.mind", plot, 1.0, display);
    EXPECT_EQ(display.xText, "   16.7");
    EXPECT_EQ(display.yIntervalText, "   12");
    EXPECT_EQ(display.ystepsLogText, "");
    EXPECT_EQ(plot.table.cursor, (Position{1, 1}));
}

TEST_F(PlotLoaderTest, SpeedFactorScalesOnlyDiagonalMoves) {
    loadText("PD+3,+4;PU+5,+0;", plot, display, 1.8);
    // Multiplies by the plotted 3 and not by Xsteps, which the extra tick has already raised to 4.
    // The total is 10 * 1.8 * 5 = 90, so the X period is 30; the single-axis move below keeps its
    // period of 10 at any speed.
    EXPECT_DOUBLE_EQ(plot.table.find({1, 1})->Xperiod * 3, 10 * 1.8 * 5);
    EXPECT_EQ(plot.table.find({1, 2})->Xperiod, 10.0);
}

TEST_F(PlotLoaderTest, BeforeCommitRunsWhileTheTableIsUnchanged) {
    loadText(generatedPlot(20, 1), plot, display);
    // -1 is no end position a load produces, so it would remain visible if the hook were not
    // called.
    std::int32_t endPositionSeen = -1;
    loadPlotFile(kPlots + "typical.mind", plot, 1.0, display,
                 [&] { endPositionSeen = plot.table.end_position; });
    EXPECT_EQ(endPositionSeen, 20);
    EXPECT_EQ(plot.table.end_position, 1);
}

TEST_F(PlotLoaderTest, PositionTextsAfterACancelledDialog) {
    loadText(generatedPlot(7, 1), plot, display);
    // Changes the log without a load, to show that the direction text is rebuilt from the plot
    // while the Y steps text is left alone.
    plot.direction_log += "2,";
    display.ystepsLogText = "kept";
    showPositionTexts(plot, display);
    EXPECT_EQ(display.directionLogText, plot.direction_log + ";7");
    EXPECT_EQ(display.endPositionText, "7");
    EXPECT_EQ(display.ystepsLogText, "kept");
}

TEST_F(PlotLoaderTest, FullTableIsAcceptedAndOneMoreRecordRefused) {
    const std::string full = generatedPlot(Position::kCapacity, 3);
    EXPECT_EQ(preparePlot(full, plot.table, 1.0).records.size(),
              static_cast<std::size_t>(Position::kCapacity));
    try {
        // A lone "P" is enough to start a record, so this text holds 64771 of them.
        preparePlot(full + "P", plot.table, 1.0);
        // FAIL records the failure and returns from the test; it does not throw, so the handler
        // below cannot swallow it.
        FAIL() << "expected a capacity error";
    } catch (const CapacityError& error) {
        EXPECT_EQ(std::string(error.what()), messages::tooManyRecords(64770));
    }
}

struct FailedLoadCase {
    const char* name;
    std::string file;      // a fixture plot, or the temporary file to write
    int generatedRecords;  // 0: load the fixture; otherwise write a plot of this many records
    double speedFactor;
    std::function<void()> beforeCommit;
    std::string message;
};

void PrintTo(const FailedLoadCase& c, std::ostream* os) {
    *os << c.name;
}

class PlotLoaderFailureTest : public PlotLoaderTest,
                              public testing::WithParamInterface<FailedLoadCase> {};

TEST_P(PlotLoaderFailureTest, FailedLoadChangesNothing) {
    const FailedLoadCase& c = GetParam();
    const std::string path = c.generatedRecords > 0
                                 ? writeTempPlot(c.file, generatedPlot(c.generatedRecords, 4))
                                 : kPlots + c.file;
    // Fills the table, logs and texts first. On a fresh plot, a failed load that cleared
    // everything would go unnoticed.
    loadText(generatedPlot(20, 1), plot, display);
    const LoadState before = stateOf(plot, display);

    try {
        loadPlotFile(path, plot, c.speedFactor, display, c.beforeCommit);
        FAIL() << "expected the load to fail";
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()), c.message);
    }
    expectSameState(before, stateOf(plot, display));
}

// The cases fail at different stages: opening the file, converting a number, computing a period,
// counting the records, and last in the hook, when the plot is fully prepared but not yet
// committed.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlotLoaderFailureTest,
    testing::Values(
        FailedLoadCase{
            "BadNumber", "bad_number.mind", 0, 1.0, {}, "'1a' is not a valid integer value"},
        FailedLoadCase{
            "PeriodTooLong", "long_period.mind", 0, 1.2, {}, "'.' is not a valid integer value"},
        FailedLoadCase{"MissingFile", "no_such_plot.mind", 0, 1.0, {}, "File not found"},
        FailedLoadCase{"TooManyRecords",
                       "too_many.mind",
                       Position::kCapacity + 1,
                       1.0,
                       {},
                       messages::tooManyRecords(64770)},
        FailedLoadCase{"RefusedBeforeCommit", "typical.mind", 0, 1.0,
                       [] { throw std::runtime_error("refused"); }, "refused"}),
    [](const testing::TestParamInfo<FailedLoadCase>& info) { return info.param.name; });

}  // namespace
}  // namespace steptrace
