// steptrace-sim pausing a run and starting one from a record: the end and the drawing are the
// plain run's; the command line is checked before anything runs.
#include <gtest/gtest.h>

#include "simrunner.h"

namespace steptrace::simtest {
namespace {

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    std::string message;  // what stderr says after "steptrace-sim: "
};

void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

class SimResumeUsage : public testing::TestWithParam<UsageCase> {};

// Nothing runs: no write, no end line.
TEST_P(SimResumeUsage, ExitsWithStatusTwoBeforeTheRun) {
    const UsageCase& c = GetParam();
    const SimResult result = runSim(c.args);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_TRUE(result.eventsNamed("write").empty());
    EXPECT_TRUE(result.eventsNamed("end").empty());
    EXPECT_NE(result.errors.find("steptrace-sim: " + c.message), std::string::npos)
        << result.errors;
}

const std::string plot = fixture("pd34.mind");
const std::string pairs = "--pause-at and --resume-at come in pairs";
const std::string order = "pauses out of order";

INSTANTIATE_TEST_SUITE_P(
    Cases, SimResumeUsage,
    testing::Values(
        UsageCase{"PauseAlone", {"--run", "--pause-at", "10", plot}, pairs},
        UsageCase{
            "ResumeBeforePause", {"--run", "--pause-at", "10", "--resume-at", "5", plot}, order},
        UsageCase{
            "ResumeAtThePause", {"--run", "--pause-at", "10", "--resume-at", "10", plot}, order},
        UsageCase{"SecondPauseBeforeFirstResume",
                  {"--run", "--pause-at", "10", "--resume-at", "50", "--pause-at", "40",
                   "--resume-at", "60", plot},
                  order},
        UsageCase{"PauseWithoutRun",
                  {"--pause-at", "10", "--resume-at", "20", plot},
                  "--pause-at, --resume-at and --from-record need --run"},
        UsageCase{"RecordZero",
                  {"--run", "--from-record", "0", plot},
                  "bad number '0' for --from-record"},
        UsageCase{"RecordBeyondThePlot",
                  {"--run", "--from-record", "2", plot},
                  "--from-record 2 is not a record of the plot (1..1)"},
        UsageCase{
            "OriginAlone", {"--run", "--origin", "1,1", plot}, "--origin needs --from-record"},
        UsageCase{"OriginOutside",
                  {"--run", "--from-record", "1", "--origin", "9000,1", plot},
                  "--origin lies outside the travel area"},
        UsageCase{"FromRecordWithStatus",
                  {"--run", "--from-record", "1", "--status", "10=95", plot},
                  "--status cannot be used with --from-record"}));

const std::string square = "PD+30,+0;PD+0,+30;PU-10,-10;PD+20,+20;PD-30,+0;";

// Two pauses of 600 and 100 ms, each followed by the pen's 50 ms settle: the run ends
// 800 ms later with two more writes per pause, and the head and the drawing as before.
TEST(SimResume, PausesLengthenTheRunAndChangeNothingDrawn) {
    ScratchDir dir;
    const std::string file = dir.write("square.mind", square);
    const SimResult plain = runSim({"--run", "--summary", file});
    const SimResult paused = runSim({"--run", "--summary", "--pause-at", "300", "--resume-at",
                                     "900", "--pause-at", "1000", "--resume-at", "1100", file});
    ASSERT_EQ(paused.exitStatus, 0) << paused.errors;
    const auto plainEnd = plain.eventsNamed("end").at(0);
    const auto pausedEnd = paused.eventsNamed("end").at(0);
    EXPECT_EQ(pausedEnd["t"], plainEnd["t"].get<int>() + 600 + 50 + 100 + 50);
    EXPECT_EQ(pausedEnd["writes"], plainEnd["writes"].get<int>() + 4);
    EXPECT_EQ(paused.eventsNamed("summary"), plain.eventsNamed("summary"));
}

// From record 3 (the pen-up move back): records 1 and 2 are 31 ticks each from phase 1, 16
// steps, so record 3 starts at (+16, +16) from the origin (worked by hand from the tick rules).
// The travel goes there, and the run ends where the plain run ends, having drawn records 4 and
// 5 only.
TEST(SimResume, FromARecordTravelsThereFirstAndEndsWhereThePlainRunEnds) {
    ScratchDir dir;
    const std::string file = dir.write("square.mind", square);
    const SimResult plain = runSim({"--run", "--summary", file});
    const SimResult from = runSim(
        {"--run", "--summary", "--trace", "--from-record", "3", "--origin", "3000,2000", file});
    ASSERT_EQ(from.exitStatus, 0) << from.errors;
    ASSERT_GE(from.events.size(), 3u);
    const auto& travel = from.events[1];
    EXPECT_EQ(travel["event"], "travel");
    EXPECT_EQ(travel["from"], nlohmann::json::array({4000, 3000}));
    EXPECT_EQ(travel["to"], nlohmann::json::array({3016, 2016}));
    EXPECT_EQ(from.events[2]["event"], "write");
    const auto plainSummary = plain.eventsNamed("summary").at(0);
    const auto fromSummary = from.eventsNamed("summary").at(0);
    // The plain run starts at (4000, 3000); this one's origin is 1000 steps left and down.
    EXPECT_EQ(fromSummary["x"], plainSummary["x"].get<int>() - 1000);
    EXPECT_EQ(fromSummary["y"], plainSummary["y"].get<int>() - 1000);
    EXPECT_EQ(fromSummary["lost_steps"], 0);
    EXPECT_LT(fromSummary["pen_down_steps"].get<int>(), plainSummary["pen_down_steps"].get<int>());
}

// From the first record at the origin: no travel, one start byte, then the plain run.
TEST(SimResume, FromTheFirstRecordIsThePlainRunAndOneStartByte) {
    ScratchDir dir;
    const std::string file = dir.write("square.mind", square);
    const SimResult plain = runSim({"--run", "--summary", file});
    const SimResult from = runSim({"--run", "--summary", "--from-record", "1", file});
    ASSERT_EQ(from.exitStatus, 0) << from.errors;
    EXPECT_EQ(from.eventsNamed("travel").at(0)["records"], 0);
    EXPECT_EQ(from.eventsNamed("end").at(0)["writes"],
              plain.eventsNamed("end").at(0)["writes"].get<int>() + 1);
    EXPECT_EQ(from.eventsNamed("summary"), plain.eventsNamed("summary"));
}

}  // namespace
}  // namespace steptrace::simtest
