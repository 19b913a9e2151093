// steptrace-sim refuses a command line it cannot follow: exit status 2, a message, no output.
#include <gtest/gtest.h>

#include "simrunner.h"

namespace steptrace::simtest {
namespace {

// Gives the simulator command lines it must refuse and checks the exit status, the silence on
// stdout and the message on stderr. Each case is a row of arguments with the message expected for
// it, and one test body runs them all through the real binary. A new refusal therefore needs only
// a new row, with a name made of letters and digits, because gtest builds the test's name from it.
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

// The status tells a refused command line (2) from a drawing that could not be written (3, in the
// SVG tests).
TEST_P(SimUsage, ExitsWithStatusTwoAndAMessage) {
    const UsageCase& c = GetParam();
    const SimResult result = runSim(c.args);
    EXPECT_EQ(result.exitStatus, 2);
    // No line at all, not even a load event, so the refusal comes before any output.
    EXPECT_TRUE(result.lines.empty());
    // The prefix fixes where the message starts but not where it ends, so a row may give just the
    // beginning: "bad number '256'" also matches when the tool goes on to name the option.
    EXPECT_NE(result.errors.find("steptrace-sim: " + c.message), std::string::npos)
        << result.errors;
}

// A plot that loads in other tests, so that a row fails for the fault it is about and not for its
// file.
const std::string plot = fixture("pd34.mind");

// Several rows sit just past a limit: 256 for a byte, 1001 for a millisecond in microseconds, a
// start of 8001 on a width of 8000. A start equal to the width is accepted, as the summary tests
// show with "100,50,100,0". In the rows for an option without its value the option comes last,
// after the plot; placed before it, the option could take the plot's path as its value.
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
        UsageCase{"DirSetupAboveAMillisecond",
                  {"--dir-setup-us", "1001", plot},
                  "bad number '1001' for --dir-setup-us"},
        UsageCase{"UnknownSpeed", {"--speed", "fast", plot}, "bad value 'fast' for --speed"},
        UsageCase{"UnknownPort", {"--port", "379", plot}, "bad value '379' for --port"},
        UsageCase{"StatusWithPlotter",
                  {"--run", "--status", "10=111", "--plotter", "8000,6000,4000,3000", plot},
                  "--status cannot be used with --plotter, --summary or --svg"},
        UsageCase{"StatusWithSummary",
                  {"--summary", "--status", "10=111", plot},
                  "--status cannot be used with --plotter, --summary or --svg"},
        UsageCase{"StatusWithSvg",
                  {"--status", "10=111", "--svg", "out.svg", plot},
                  "--status cannot be used with --plotter, --summary or --svg"},
        UsageCase{"PlotterNegative",
                  {"--plotter", "-1,6000,0,0", plot},
                  "bad value '-1,6000,0,0' for --plotter"},
        UsageCase{"PlotterNegativeStart",
                  {"--plotter", "8000,6000,-5,0", plot},
                  "bad value '8000,6000,-5,0' for --plotter"},
        UsageCase{"PlotterNotANumber",
                  {"--plotter", "8000,six,0,0", plot},
                  "bad value '8000,six,0,0' for --plotter"},
        UsageCase{"PlotterThreeValues",
                  {"--plotter", "8000,6000,4000", plot},
                  "bad value '8000,6000,4000' for --plotter"},
        UsageCase{"PlotterFiveValues",
                  {"--plotter", "8000,6000,4000,3000,1", plot},
                  "bad value '8000,6000,4000,3000,1' for --plotter"},
        UsageCase{"PlotterEmptyValue",
                  {"--plotter", "8000,,4000,3000", plot},
                  "bad value '8000,,4000,3000' for --plotter"},
        UsageCase{"PlotterZeroWidth",
                  {"--plotter", "0,6000,0,0", plot},
                  "bad value '0,6000,0,0' for --plotter"},
        UsageCase{"PlotterStartBeyondWidth",
                  {"--plotter", "8000,6000,8001,3000", plot},
                  "bad value '8000,6000,8001,3000' for --plotter"},
        UsageCase{"PlotterStartBeyondHeight",
                  {"--plotter", "8000,6000,4000,6001", plot},
                  "bad value '8000,6000,4000,6001' for --plotter"},
        UsageCase{"PlotterTooLarge",
                  {"--plotter", "100000001,6000,0,0", plot},
                  "bad value '100000001,6000,0,0' for --plotter"},
        UsageCase{"PlotterWithoutValue", {plot, "--plotter"}, "option --plotter needs a value"},
        UsageCase{"SvgWithoutValue", {plot, "--svg"}, "option --svg needs a value"}),
    [](const testing::TestParamInfo<UsageCase>& info) { return info.param.name; });

}  // namespace
}  // namespace steptrace::simtest
