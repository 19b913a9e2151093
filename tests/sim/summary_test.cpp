// steptrace-sim --summary: the plotter model behind the port, its head and counts after the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "plot/plotloader.h"
#include "plotter/twinrun.h"
#include "simrunner.h"

namespace steptrace::simtest {
namespace {

using nlohmann::json;

// The summary line of a run of `plot` with `options`; checks that the tool ran to "done".
json summaryOf(const std::string& plot, const std::vector<std::string>& options) {
    const ScratchDir dir;
    std::vector<std::string> args{"--summary"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(dir.write("plot.mind", plot));
    const SimResult result = runSim(args);
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    EXPECT_TRUE(result.errors.empty()) << result.errors;
    if (result.lines.size() < 2 || result.events.back().value("event", "") != "summary") {
        ADD_FAILURE() << "no summary line last";
        return json{};
    }
    // The summary comes right after the end line.
    EXPECT_EQ(result.events[result.events.size() - 2].value("event", ""), "end");
    return result.events.back();
}

// The same plot on the twin: a second loop over the same core, so the tool's wiring (the
// plotter behind the port, its switches on the status register) is checked against it.
json twinSummaryOf(const std::string& plot, const PlotterGeometry& geometry) {
    Machine machine;
    machine.settings.activationReset();
    LoadDisplay display;
    commitPlot(preparePlot(plot, machine.plot.table, machine.settings.speed_factor), machine.plot,
               display);
    const TwinRun run = runTwin(machine, geometry);
    const PlotterModel& p = run.plotter;
    json box = nullptr;
    if (p.drawBox())
        box = {p.drawBox()->minX, p.drawBox()->minY, p.drawBox()->maxX, p.drawBox()->maxY};
    return {{"event", "summary"},
            {"x", p.x()},
            {"y", p.y()},
            {"pen_down_steps", p.penDownSteps()},
            {"pen_up_steps", p.penUpSteps()},
            {"lost_steps", p.lostSteps()},
            {"draw_box", box},
            {"switch_closures", p.switchClosures()}};
}

TEST(SimSummary, SquareLineIsByteForByteTheDocumentedOne) {
    const ScratchDir dir;
    const SimResult result = runSim(
        {"--run", "--summary",
         dir.write("square.mind", "PD+100,+0;PD+0,+100;PD-100,+0;PD+0,-100;PU+50,+50;PD+30,+40;")});
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    ASSERT_EQ(result.lines.size(), 3u);  // load, end, summary
    EXPECT_EQ(result.lines[2],
              R"({"event":"summary","x":4041,"y":3046,"pen_down_steps":237,"pen_up_steps":50,)"
              R"("lost_steps":0,"draw_box":[4000,3000,4051,3051],"switch_closures":0})");
}

struct SummaryCase {
    const char* name;
    std::string plot;
    std::vector<std::string> options;
    PlotterGeometry geometry;  // what the options set
    json expected;             // worked by hand from the tick rules
};

void PrintTo(const SummaryCase& c, std::ostream* os) {
    *os << c.name;
}

json summary(int x, int y, int down, int up, int lost, json box, int closures) {
    return {{"event", "summary"},
            {"x", x},
            {"y", y},
            {"pen_down_steps", down},
            {"pen_up_steps", up},
            {"lost_steps", lost},
            {"draw_box", box},
            {"switch_closures", closures}};
}

class SimSummaryCases : public testing::TestWithParam<SummaryCase> {};

TEST_P(SimSummaryCases, MatchesTheHandWorkedFiguresAndTheTwin) {
    const SummaryCase& c = GetParam();
    const json tool = summaryOf(c.plot, c.options);
    EXPECT_EQ(tool, c.expected);
    // The twin always runs the plot.
    if (std::find(c.options.begin(), c.options.end(), "--run") != c.options.end()) {
        EXPECT_EQ(tool, twinSummaryOf(c.plot, c.geometry));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimSummaryCases,
    testing::Values(
        // 11 ticks of X, a rising edge on every odd one: 6 steps, the pen up.
        SummaryCase{"NothingDrawnHasNoDrawBox",
                    "PU+10,+0;",
                    {"--run"},
                    {},
                    summary(4006, 3000, 0, 6, 0, nullptr, 0)},
        // 200 ticks on each axis, 100 steps each; 30 reach the hard stop at -20, 70 are lost.
        // The poll only ever reads 31 (-X and -Y), which the program ignores.
        SummaryCase{"IgnoredCornerLosesSteps",
                    "PD-200,-200;",
                    {"--run", "--plotter", "8000,6000,10,10"},
                    {8000, 6000, 10, 10},
                    summary(-20, -20, 60, 0, 140, {-20, -20, 10, 10}, 2)},
        // The first poll reads 95 before X's first tick, which then moves +X; a switch closed
        // at the start is not a closure.
        SummaryCase{"StartOnTheMinusXSwitch",
                    "PD-10,+0;",
                    {"--run", "--plotter", "8000,6000,0,3000"},
                    {8000, 6000, 0, 3000},
                    summary(6, 3000, 6, 0, 0, {0, 3000, 6, 3000}, 0)},
        // Without --run the head stays at the start, here on two switches.
        SummaryCase{"NoRunStaysAtTheStart",
                    "PD+10,+0;",
                    {"--plotter", "100,50,100,0"},
                    {100, 50, 100, 0},
                    summary(100, 0, 0, 0, 0, nullptr, 0)}),
    [](const testing::TestParamInfo<SummaryCase>& info) { return info.param.name; });

struct LimitCase {
    const char* name;
    std::string plot;  // 100 on one axis towards the switch: 101 ticks, 51 steps
    PlotterGeometry geometry;
    int axis;    // 0: X, 1: Y
    int toward;  // +1 or -1: the direction of the plot
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

class SimLimits : public testing::TestWithParam<LimitCase> {};

// The head reaches the switch after 10 steps; the poll reads it within one axis tick, so the
// axis turns after 10 or 11 steps and makes the rest of its 51 steps the other way.
TEST_P(SimLimits, EachSwitchTurnsItsAxisThroughTheStatusPoll) {
    const LimitCase& c = GetParam();
    const PlotterGeometry& g = c.geometry;
    const json s =
        summaryOf(c.plot, {"--run", "--plotter",
                           std::to_string(g.width) + "," + std::to_string(g.height) + "," +
                               std::to_string(g.startX) + "," + std::to_string(g.startY)});
    const int start = c.axis == 0 ? g.startX : g.startY;
    const int end = s.at(c.axis == 0 ? "x" : "y").get<int>();
    const json& box = s.at("draw_box");
    // The far end of the drawing on the moving axis, and the other axis untouched.
    const int reached = box.at(c.toward > 0 ? 2 + c.axis : c.axis).get<int>();
    const int forward = std::abs(reached - start);
    EXPECT_TRUE(forward == 10 || forward == 11) << s;
    EXPECT_EQ(end, start + c.toward * (forward - (51 - forward))) << s;
    EXPECT_EQ(box.at(1 - c.axis), box.at(3 - c.axis)) << s;
    EXPECT_EQ(s.at("pen_down_steps"), 51);
    EXPECT_EQ(s.at("lost_steps"), 0);
    EXPECT_EQ(s.at("switch_closures"), 1);
    EXPECT_EQ(s, twinSummaryOf(c.plot, g));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimLimits,
    testing::Values(LimitCase{"MinusX", "PD-100,+0;", {8000, 6000, 10, 3000}, 0, -1},
                    LimitCase{"PlusX", "PD+100,+0;", {8000, 6000, 7990, 3000}, 0, 1},
                    LimitCase{"MinusY", "PD+0,-100;", {8000, 6000, 4000, 10}, 1, -1},
                    LimitCase{"PlusY", "PD+0,+100;", {8000, 6000, 4000, 5990}, 1, 1}),
    [](const testing::TestParamInfo<LimitCase>& info) { return info.param.name; });

// --run alone puts the plotter behind the port too: X running towards -X from the default
// start turns at the switch, as the direction line of the writes shows.
TEST(SimSummary, RunAloneDrivesTheStatusFromTheSwitches) {
    const ScratchDir dir;
    const SimResult result = runSim({"--run", "--trace", dir.write("far.mind", "PD-8100,+0;")});
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    std::optional<std::int64_t> turnedAt;
    for (const json& write : result.eventsNamed("write")) {
        const bool clockwise = (write.at("value").get<int>() & 2) != 0;
        if (!turnedAt && !clockwise) turnedAt = write.at("t").get<std::int64_t>();
        if (turnedAt) {
            EXPECT_FALSE(clockwise) << write;
        }
    }
    // 4000 steps at one per 20 ms reach x = 0 at 80,000 ms; the next X tick turns.
    ASSERT_TRUE(turnedAt);
    EXPECT_GE(*turnedAt, 80'000);
    EXPECT_LE(*turnedAt, 80'020);
}

}  // namespace
}  // namespace steptrace::simtest
