// Hostile and broken plot files: what the operator is told, and that nothing is lost.
//
// Every case first loads a previous plot, as "Load file" does, then the hostile file. A load
// that fails must give its exact error box text and leave the records, the cursor,
// end_position, the logs and the window texts as they were; a run of the previous plot on the
// virtual clock must then write the very trace it writes without the failed load. A file that
// loads must give the records it holds and leave the previous plot's later records alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "motion/motionrig.h"
#include "plot/tablesnapshot.h"
#include "text/messages.h"

namespace steptrace::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Diagonal and single-axis moves, both pens, all four sign pairs. Record 1 has pen 0, Xdir 0,
// Ydir 8; record 2 pen 16, Xdir 2, Ydir 8: a field a hostile record leaves unset keeps these.
constexpr std::string_view kPreviousPlot = "PD+3,+4;PU-5,+0;PD+0,-6;pd-2,+2;PU+1,-1;";
constexpr std::string_view kSmallPlot = "PU+1,+1;PD-2,+0;";
constexpr std::int64_t kLongestRun = 100'000;  // ms of virtual time
// A line this long still loads: the cap on a plot file's size is no limit on its lines.
constexpr std::size_t kSixtyMegabytes = 60u << 20;

// The fields of a loaded record that the text decides (step counts after the extra tick of
// the slower axis).
struct Fields {
    std::int32_t pen_bits;
    std::int32_t Xdir;
    std::int32_t Ydir;
    std::int32_t Xsteps;
    std::int32_t Ysteps;
    bool operator==(const Fields&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Fields& f) {
    return out << "{pen " << f.pen_bits << ", Xdir " << f.Xdir << ", Ydir " << f.Ydir << ", Xsteps "
               << f.Xsteps << ", Ysteps " << f.Ysteps << "}";
}

Fields fieldsOf(const Record& r) {
    return {r.pen_bits, r.Xdir, r.Ydir, r.Xsteps, r.Ysteps};
}

const Fields kSmallPlotFields[] = {{16, 0, 8, 1, 1}, {0, 2, 8, 3, 0}};

// What a load that succeeds leaves: end_position and the records from (1, 1) on.
struct Loaded {
    std::int32_t end_position;
    std::vector<Fields> records;
};

// Files for one case, in a folder of their own.
class Workspace {
public:
    explicit Workspace(fs::path dir) : dir_(std::move(dir)) {}

    fs::path file(const std::string& name, std::string_view bytes) const {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::ssize(bytes));
        return path;
    }
    fs::path folder(const std::string& name) const {
        fs::create_directory(dir_ / name);
        return dir_ / name;
    }
    // A pipe that no program writes: opening it to read would wait for ever.
    fs::path pipe(const std::string& name) const {
        const fs::path path = dir_ / name;
        if (mkfifo(path.c_str(), 0600) != 0) return {};
        return path;
    }
    // A file of `bytes` zero bytes that takes no room on the disk.
    fs::path sparse(const std::string& name, off_t bytes) const {
        const fs::path path = file(name, "");
        if (truncate(path.c_str(), bytes) != 0) return {};
        return path;
    }
    // The plot text with no line end at all: a record, then blanks, then a record.
    fs::path hugeLine(const std::string& name) const {
        const fs::path path = dir_ / name;
        std::ofstream out(path, std::ios::binary);
        out << "PD+3,+4;";
        const std::string blanks(1u << 20, ' ');
        for (std::size_t written = 0; written < kSixtyMegabytes; written += blanks.size()) {
            out << blanks;
        }
        out << "PU-2,+0;";
        return path;
    }
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
};

std::string repeated(std::string_view record, int times) {
    std::string text;
    text.reserve(record.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i) text += record;
    return text;
}

struct HostileCase {
    const char* name;
    // The path to load; nullopt when the case cannot be set up here (it is then skipped).
    std::function<std::optional<fs::path>(Workspace&)> make;
    std::string error;            // the error box text; empty when the file loads
    std::optional<Loaded> loads;  // what a file that loads gives
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

// A plain file holding `bytes`.
std::function<std::optional<fs::path>(Workspace&)> plain(std::string bytes,
                                                         std::string name = "hostile.mind") {
    return [bytes = std::move(bytes), name = std::move(name)](Workspace& w) {
        return std::optional(w.file(name, bytes));
    };
}

HostileCase fails(const char* name, std::string bytes, std::string error) {
    return {name, plain(std::move(bytes)), std::move(error), std::nullopt};
}

HostileCase loads(const char* name, std::string bytes, Loaded loaded) {
    return {name, plain(std::move(bytes)), "", std::move(loaded)};
}

// One record over the previous plot's first: the fields it leaves unset stay pen 0, Xdir 0,
// Ydir 8.
HostileCase number(const char* name, std::string record, Fields fields) {
    return loads(name, std::move(record), {1, {fields}});
}

// Everything a load may change.
struct LoadState {
    std::vector<Record> records;
    Position cursor;
    std::int32_t end_position;
    std::string direction_log;
    LoadDisplay display;
};

LoadState stateOf(const Machine& machine, const LoadDisplay& display) {
    const RecordTable& table = machine.plot.table;
    return {allRecords(table), table.cursor, table.end_position, machine.plot.direction_log,
            display};
}

// "Load file" after the dialog, as the window runs it: the axes stop before the commit, and
// an error ends in the error box.
std::string loadFile(MotionRig& rig, LoadDisplay& display, const fs::path& path) {
    try {
        loadPlotFile(path.string(), rig.machine.plot, rig.machine.settings.speed_factor, display,
                     [&] { rig.motion.haltAxes(); });
        return "";
    } catch (const std::exception& error) {
        return messages::errorBoxText(error.what());
    }
}

// "Start plotter" at the rig's time, run to the plot's end.
std::vector<TraceLine> runToEnd(MotionRig& rig) {
    rig.motion.plot_diagram();
    while (rig.motion.phase() == RunPhase::Running && rig.clock.now() < kLongestRun &&
           rig.clock.step()) {
    }
    EXPECT_EQ(rig.motion.phase(), RunPhase::Done);
    return rig.trace();
}

class HostileFileTest : public testing::TestWithParam<HostileCase> {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "steptrace-hostile-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        workspace_.emplace(pattern);
    }
    void TearDown() override {
        const fs::path dir = workspace_->dir();
        workspace_.reset();
        fs::remove_all(dir);
    }

    // The previous plot's trace when nothing comes between its load and its run.
    static std::vector<TraceLine> undisturbedTrace(const fs::path& previous) {
        MotionRig rig;
        LoadDisplay display;
        EXPECT_EQ(loadFile(rig, display, previous), "");
        std::vector<TraceLine> trace = runToEnd(rig);
        EXPECT_FALSE(trace.empty());
        return trace;
    }

    std::optional<Workspace> workspace_;
};

TEST_P(HostileFileTest, FailsClearlyOrLoadsWithoutLosingThePreviousPlot) {
    const HostileCase& c = GetParam();
    Workspace& workspace = *workspace_;
    const fs::path previous = workspace.file("previous.mind", kPreviousPlot);
    MotionRig rig;
    LoadDisplay display;
    ASSERT_EQ(loadFile(rig, display, previous), "");
    const LoadState before = stateOf(rig.machine, display);

    const std::optional<fs::path> path = c.make(workspace);
    if (!path) GTEST_SKIP() << "cannot be set up here";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(loadFile(rig, display, *path), c.error);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::printf("[ load     ] %s: %.0f ms\n", c.name, took.count());

    const LoadState after = stateOf(rig.machine, display);
    if (!c.loads) {
        EXPECT_TRUE(after.records == before.records) << "a record changed";
        EXPECT_EQ(after.cursor, before.cursor);
        EXPECT_EQ(after.end_position, before.end_position);
        EXPECT_EQ(after.direction_log, before.direction_log);
        EXPECT_TRUE(after.display == before.display) << "a window text changed";
        EXPECT_EQ(runToEnd(rig), undisturbedTrace(previous));
        return;
    }

    const Loaded& loaded = *c.loads;
    EXPECT_EQ(after.end_position, loaded.end_position);
    EXPECT_EQ(after.cursor.index(), loaded.end_position);
    EXPECT_EQ(display.endPositionText, std::to_string(loaded.end_position));
    for (std::size_t i = 0; i < loaded.records.size(); ++i) {
        EXPECT_EQ(fieldsOf(after.records[i]), loaded.records[i]) << "record " << i + 1;
    }
    // The records are listed without the unused column 255, so the load wrote end_position
    // less one place per full row.
    const std::size_t filled =
        static_cast<std::size_t>(loaded.end_position - (loaded.end_position / Position::kCols));
    for (std::size_t i = filled; i < before.records.size(); ++i) {
        ASSERT_TRUE(after.records[i] == before.records[i]) << "record " << i + 1 << " changed";
    }
}

std::vector<HostileCase> hostileCases() {
    const std::string fullTable = repeated("PU+1,+1;", Position::kCapacity);
    return {
        // File errors.
        {"MissingFile", [](Workspace& w) { return std::optional(w.dir() / "no_such_plot.mind"); },
         "File not found.", std::nullopt},
        {"Folder", [](Workspace& w) { return std::optional(w.folder("folder.mind")); },
         "File is a folder, not a regular file.", std::nullopt},
        {"NoReadPermission",
         [](Workspace& w) -> std::optional<fs::path> {
             // The superuser reads any file.
             if (geteuid() == 0) return std::nullopt;
             const fs::path path = w.file("locked.mind", kSmallPlot);
             fs::permissions(path, fs::perms::none);
             return path;
         },
         "File access denied.", std::nullopt},
        {"EndlessDevice", [](Workspace&) { return std::optional<fs::path>("/dev/zero"); },
         "File is a device, not a regular file.", std::nullopt},
        {"PipeWithoutWriter",
         [](Workspace& w) -> std::optional<fs::path> {
             fs::path path = w.pipe("pipe.mind");
             if (path.empty()) return std::nullopt;
             return path;
         },
         "File is a pipe, not a regular file.", std::nullopt},
        {"GigabyteOfNothing",
         [](Workspace& w) -> std::optional<fs::path> {
             fs::path path = w.sparse("huge.mind", off_t{1} << 30);
             if (path.empty()) return std::nullopt;
             return path;
         },
         "File is larger than 64 MiB.", std::nullopt},

        // Files that change or have odd names.
        {"SpacesInName", plain(std::string(kSmallPlot), "a plot with spaces.mind"), "",
         Loaded{2, {std::begin(kSmallPlotFields), std::end(kSmallPlotFields)}}},
        {"Utf8Name", plain(std::string(kSmallPlot), "plöt→✓ 図.mind"), "",
         Loaded{2, {std::begin(kSmallPlotFields), std::end(kSmallPlotFields)}}},
        {"LeadingDash", plain(std::string(kSmallPlot), "-rf.mind"), "",
         Loaded{2, {std::begin(kSmallPlotFields), std::end(kSmallPlotFields)}}},
        {"NewlineInName", plain(std::string(kSmallPlot), "two\nlines.mind"), "",
         Loaded{2, {std::begin(kSmallPlotFields), std::end(kSmallPlotFields)}}},
        {"SixtyMegabytesWithoutLineEnd",
         [](Workspace& w) { return std::optional(w.hugeLine("huge.mind")); }, "",
         Loaded{2, {{0, 0, 8, 4, 4}, {16, 2, 8, 3, 0}}}},

        // Odd bytes.
        loads("OnlyEndOfFileByte", "\x1a", {0, {}}),
        loads("NulBytesBetweenRecords", "\0\0PD+3,+4;\0PU-2,+0;\0"s,
              {2, {{0, 0, 8, 4, 4}, {16, 2, 8, 3, 0}}}),
        // The message is a C string on its way to the window, so it ends at the NUL byte.
        fails("NulInsideANumber", "PD+3\0,+4;"s, "'3."),
        loads("HighBytesBetweenRecords",
              [] {
                  std::string high;
                  for (int b = 0x80; b <= 0xFF; ++b) high += static_cast<char>(b);
                  return high + "PD+3,+4;" + high;
              }(),
              {1, {{0, 0, 8, 4, 4}}}),
        loads("HighBytePenLetterKeepsThePen", "PD+3,+4;p\xF5-3,+4;",
              {2, {{0, 0, 8, 4, 4}, {16, 2, 8, 4, 4}}}),
        fails("HighByteInANumber", "PD+\xB3,+4;", "'\xB3' is not a valid integer value."),
        loads("CarriageReturnsOnly", "PD+3,\r+4;\rPU-2,\r+0;\r",
              {2, {{0, 0, 8, 4, 4}, {16, 2, 8, 3, 0}}}),
        // A line feed alone is a character: here it stands where the Y sign goes, so Ydir
        // keeps 8 and the "-" becomes part of the number.
        loads("LineFeedsOnly", "PD+3,\n-4;\nPU-2,+0;\n", {2, {{0, 0, 8, 3, -4}, {16, 2, 8, 3, 0}}}),

        // The table's capacity: after 64,770 records the cursor is (256, 1), index 65,025.
        loads("ExactlyAFullTable", fullTable,
              {255 * 255, std::vector<Fields>(Position::kCapacity, Fields{16, 0, 8, 1, 1})}),
        fails("OneRecordTooMany", fullTable + "P",
              "The plot has more than 64770 records, the most the record table holds."),

        // Numbers at their limits. The digits end at the delimiter within five places, so a
        // number has at most four characters: $FFF and 9999 are the largest, -999 (a sign in
        // the digits) the smallest. The Y digits are not emptied between two commas, so
        // ",,ABCDE;" reads "ABCDE" + "BCDE": a hex prefix then gives eight digits repeating
        // four. $FFFFFFFF (-1), $7FFF7FFF and $80008000 are reachable; $7FFFFFFF and
        // $80000000 are not. A lone moving axis gets one tick more.
        number("LargestHexX", "PD+$FFF,+0;", {0, 0, 8, 4096, 0}),
        number("LargestDecimalX", "PD+9999,+0;", {0, 0, 8, 10000, 0}),
        number("SmallestX", "PD+-999,+0;", {0, 0, 8, -999, 0}),
        number("LargestHexYInFourCharacters", "PD+0,+$FFF;", {0, 0, 8, 0, 4096}),
        number("AllOnesY", "PD+0,,$FFFF;", {0, 0, 8, 0, -1}),
        number("LargestReachableY", "PD+0,,$7FFF;", {0, 0, 8, 0, 2147450880}),
        number("SmallestReachableY", "PD+0,,$8000;", {0, 0, 8, 0, -2147450880}),
        number("NineDigitY", "PD+0,,-9999;", {0, 0, 0, 0, -99999999}),
        loads("LimitsOutOfReachLeaveZero", "PD+$7FFFFFFF,+1;PD+0,+$80000000;",
              {2, {{0, 0, 8, 0, 0}, {0, 0, 8, 0, 0}}}),
        fails("DoubledYDigitsThatDoNotConvert", "PD+0,,$FFFG;",
              "'$FFFGFFFG' is not a valid integer value."),

        // Signs in every position.
        number("SignInPenPlace", "P+-3,--4;", {0, 2, 0, 3, -4}),
        number("SignsDoubled", "PD++3,-+4;", {0, 0, 0, 4, 4}),
        number("BlankThenSign", "PD+ -3,+4;", {0, 0, 8, -3, 4}),
        fails("SignAfterXDigits", "PD+3-,+4;", "'3-' is not a valid integer value."),
        fails("SignBeforeHex", "PD+-$F,+4;", "'-$F' is not a valid integer value."),
        fails("TwoSignsInX", "PD++-3,+4;", "'+-3' is not a valid integer value."),
        fails("SignAfterYDigits", "PD+3,+4-;", "'4-' is not a valid integer value."),
        fails("OnlyASign", "PD+3,+-;", "'-' is not a valid integer value."),
        fails("EmptyX", "PD+,+4;", "'' is not a valid integer value."),
        fails("BlankAfterNumber", "PD+5 ,+5;", "'5 ' is not a valid integer value."),
    };
}

INSTANTIATE_TEST_SUITE_P(Files, HostileFileTest, testing::ValuesIn(hostileCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace steptrace::test
