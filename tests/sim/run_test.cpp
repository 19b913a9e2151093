// steptrace-sim --run: a run on the virtual clock, every port write traced, and how it ends.
#include <gtest/gtest.h>

#include "simrunner.h"

namespace steptrace::simtest {
namespace {

using nlohmann::json;

struct Write {
    std::int64_t t;  // virtual ms
    int value;       // the output byte
};

struct End {
    std::int64_t t;
    std::string reason;
    int writes;
    int position;
};

struct RunCase {
    const char* name;
    std::string plot;  // the plot file's text
    std::vector<std::string> options;
    int port;  // data register address every write goes to
    std::vector<Write> writes;
    End end;
};

// gtest names a failing case by this instead of a dump of its bytes.
void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

class SimRun : public testing::TestWithParam<RunCase> {};

TEST_P(SimRun, TracesEveryWriteAndEnds) {
    const RunCase& c = GetParam();
    const ScratchDir dir;
    std::vector<std::string> args{"--run", "--trace"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(dir.write("plot.mind", c.plot));
    const SimResult result = runSim(args);

    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    std::vector<json> expected;
    for (const Write& w : c.writes) {
        expected.push_back({{"event", "write"}, {"t", w.t}, {"port", c.port}, {"value", w.value}});
    }
    EXPECT_EQ(result.eventsNamed("write"), expected);
    const json end{{"event", "end"},
                   {"t", c.end.t},
                   {"reason", c.end.reason},
                   {"writes", c.end.writes},
                   {"position", c.end.position}};
    ASSERT_FALSE(result.events.empty());
    EXPECT_EQ(result.events.back(), end);
}

// X writes Xdir | step | pen, Y writes Ydir | step | pen; the step bits alternate from 1.
// "PD+3,+4;": X every 17 ms (4 ticks after the correction), Y every 13 ms (4 ticks).
const std::vector<Write> kPd34{{13, 8 | 4}, {17, 1}, {26, 8}, {34, 0},
                               {39, 8 | 4}, {51, 1}, {52, 8}};

INSTANTIATE_TEST_SUITE_P(
    Cases, SimRun,
    testing::Values(
        // Y's 4th tick ends the record before X's 4th, at 68 ms, comes.
        RunCase{"DiagonalToItsEnd", "PD+3,+4;", {}, 0x378, kPd34, {52, "done", 7, 1}},
        RunCase{"PortSetting", "PD+3,+4;", {"--port", "278"}, 0x278, kPd34, {52, "done", 7, 1}},
        // Empty records are passed over without a write; the next one moves Y alone.
        RunCase{"EmptyRecordPassedOver",
                "PD+3,+4;PU+0,+0;PU+0,-1;",
                {},
                0x378,
                [] {
                    std::vector<Write> writes = kPd34;
                    writes.insert(writes.end(), {{62, 16 | 4}, {72, 16}});
                    return writes;
                }(),
                {72, "done", 9, 3}},
        // "stop" at 26 comes before the Y tick due at 26.
        RunCase{"StopAt",
                "PD+3,+4;",
                {"--stop-at", "26"},
                0x378,
                {{13, 12}, {17, 1}},
                {26, "stopped", 2, 0}},
        RunCase{"Until",
                "PD+3,+4;",
                {"--until", "39"},
                0x378,
                {{13, 12}, {17, 1}, {26, 8}, {34, 0}},
                {39, "until", 4, 0}},
        // X alone every 10 ms. 111 (SELECT low) turns X clockwise at the first X tick after
        // the poll has read it: the status change at 10 comes before the poll's tick at 10,
        // which comes before X's.
        RunCase{"LimitAtTheFirstTick",
                "PD+3,+0;",
                {"--status", "10=111"},
                0x378,
                {{10, 2 | 1}, {20, 2}, {30, 2 | 1}, {40, 2}},
                {40, "done", 4, 1}},
        // 95 (PAPER END low) turns X counter-clockwise; the record keeps it after 127 returns.
        RunCase{"LimitRewritesTheRecord",
                "PD-3,+0;",
                {"--status", "25=127,15=95"},
                0x378,
                {{10, 2 | 1}, {20, 0}, {30, 1}, {40, 0}},
                {40, "done", 4, 1}},
        // Start with nothing loaded arms record (1, 1) with intervals 0.
        RunCase{"NothingLoadedIsIdle", "", {}, 0x378, {}, {0, "idle", 0, 0}}),
    [](const testing::TestParamInfo<RunCase>& info) { return info.param.name; });

// A run longer than a day goes on to its end. X records of 9,999 steps to and fro, the status
// scripted so that no switch turns the head: each makes 10,000 ticks 10 ms apart (X alone gets
// one more tick), and the next record's first tick comes 10 ms after the last one's.
TEST(SimRunLength, RunsPastADayToItsEnd) {
    constexpr std::int64_t kRecords = 880;
    constexpr std::int64_t kTicks = 10'000;
    static_assert(kRecords * kTicks * 10 > 24 * 3'600'000, "longer than a day");
    std::string plot;
    for (std::int64_t i = 0; i < kRecords / 2; ++i) plot += "PD+9999,+0;PD-9999,+0;";
    const ScratchDir dir;
    const SimResult result = runSim({"--run", "--status", "0=127", dir.write("long.mind", plot)});

    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    ASSERT_FALSE(result.events.empty());
    const json end{{"event", "end"},
                   {"t", kRecords * kTicks * 10},
                   {"reason", "done"},
                   {"writes", kRecords * kTicks},
                   // the index after the last record: column 255 of each full row is skipped
                   {"position", kRecords + kRecords / 254}};
    EXPECT_EQ(result.events.back(), end);
}

}  // namespace
}  // namespace steptrace::simtest
