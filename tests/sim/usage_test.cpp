// steptrace-sim refuses a command line it cannot follow: exit status 2, a message, no output.
#include <gtest/gtest.h>

#include "simrunner.h"

namespace steptrace::simtest {
namespace {

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    std::string message;  // what stderr says after "steptrace-sim: "
};

// gtest names a failing case by this instead of a dump of its bytes.
void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

class SimUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(SimUsage, ExitsWithStatusTwoAndAMessage) {
    const UsageCase& c = GetParam();
    const SimResult result = runSim(c.args);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_TRUE(result.lines.empty());
    EXPECT_NE(result.errors.find("steptrace-sim: " + c.message), std::string::npos)
        << result.errors;
}

const std::string plot = fixture("pd34.mind");

INSTANTIATE_TEST_SUITE_P(
    Cases, SimUsage,
    testing::Values(
        UsageCase{"UnknownOption", {"--foo", plot}, "unknown option --foo"},
        UsageCase{"NoPlotFile", {"--run", "--trace"}, "missing PLOTFILE"},
        UsageCase{"OptionWithoutValue", {plot, "--stop-at"}, "option --stop-at needs a value"},
        UsageCase{
            "StatusEntryWithoutValue", {"--status", "10=1,20", plot}, "bad --status entry '20'"},
        UsageCase{"StatusValueAboveAByte", {"--status", "10=256", plot}, "bad number '256'"},
        UsageCase{"TimeWithTrailingText", {"--until", "12x", plot}, "bad number '12x'"},
        UsageCase{"NegativeTime", {"--stop-at", "-5", plot}, "bad number '-5'"},
        UsageCase{"UnknownSpeed", {"--speed", "fast", plot}, "bad value 'fast' for --speed"},
        UsageCase{"UnknownPort", {"--port", "379", plot}, "bad value '379' for --port"}),
    [](const testing::TestParamInfo<UsageCase>& info) { return info.param.name; });

}  // namespace
}  // namespace steptrace::simtest
