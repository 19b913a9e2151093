// Ctrl+C on steptrace-plot: a pause with the pen up and a question on the terminal; an answer
// "resume" goes on with exactly the twin's writes of a paused run, anything else stops with
// the pen up and the port released.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/ppdevstandin.h"
#include "common/twinbytes.h"
#include "plotfolder.h"
#include "plotrunner.h"

namespace steptrace::plottest {
namespace {

constexpr const char* kPlot = "PD+120,+0;PU+0,+60;PD-120,-60;";  // a tie on the diagonal
constexpr std::size_t kWritesBeforeInterrupt = 40;

bool isWrite(const std::string& call) {
    return call.rfind("PPWDATA", 0) == 0;
}

// Sends Ctrl+C once the device took some writes, waits for the question on the terminal,
// then does `answer` with it.
PlotResult interruptAndAnswer(const test::PpdevStandin& standin, const std::string& plot,
                              PseudoTerminal& terminal, std::string& asked,
                              const std::function<void(int pid)>& answer) {
    bool interrupted = false;
    bool answered = false;
    return runPlot({"--device", standin.path(), "--speed", "high", plot},
                   [&](int pid) {
                       if (!interrupted && standin.dataWritten().size() >= kWritesBeforeInterrupt) {
                           ::kill(pid, SIGINT);
                           interrupted = true;
                       }
                       asked += terminal.read();
                       if (interrupted && !answered && asked.find("[r/s]") != std::string::npos) {
                           answer(pid);
                           answered = true;
                       }
                   },
                   {.stateHome = {}, .terminal = terminal.childSide()});
}

TEST(PlotToolInterrupt, ResumeWritesTheTwinsPausedRun) {
    test::PpdevStandin standin;
    PlotFolder folder;
    const std::string plot = folder.plotFile(kPlot);
    PseudoTerminal terminal;
    std::string asked;
    const PlotResult result =
        interruptAndAnswer(standin, plot, terminal, asked, [&](int) { terminal.type("r\n"); });

    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    EXPECT_NE(asked.find("Paused at record 1 of 3, pen up. Resume or stop? [r/s]"),
              std::string::npos)
        << asked;
    ASSERT_EQ(result.eventsNamed("pause").size(), 1u);
    ASSERT_EQ(result.eventsNamed("resume").size(), 1u);
    const std::vector<int> written = standin.dataWritten();

    // By hand: the uninterrupted run's bytes with the pen lifted at one point and the byte
    // before it written back, so no step line changes in between.
    const std::vector<int> full = test::twinBytes(plot, 0.6);
    ASSERT_EQ(written.size(), full.size() + 2);
    const auto split = std::mismatch(full.begin(), full.end(), written.begin()).first;
    const std::size_t at = static_cast<std::size_t>(split - full.begin());
    ASSERT_GT(at, 0u);
    EXPECT_EQ(written[at], full[at - 1] | 16);
    EXPECT_EQ(written[at + 1], full[at - 1]);
    EXPECT_TRUE(std::equal(full.begin() + at, full.end(), written.begin() + at + 2));

    // steptrace-sim's trace of the twin: the same bytes without the pause's two, and the pause
    // came at its place on the twin's timeline, between the writes around it (a pause while
    // both axes are due at one millisecond may come between their two ticks).
    std::vector<long> times;
    std::vector<int> simBytes;
    for (const nlohmann::json& event : simEvents({"--speed", "high", plot})) {
        if (event.value("event", "") != "write") continue;
        times.push_back(event["t"].get<long>());
        simBytes.push_back(event["value"].get<int>());
    }
    std::vector<int> withoutPause = written;
    withoutPause.erase(withoutPause.begin() + static_cast<std::ptrdiff_t>(at),
                       withoutPause.begin() + static_cast<std::ptrdiff_t>(at) + 2);
    EXPECT_EQ(withoutPause, simBytes);
    ASSERT_LT(at, times.size());
    const long pausedAt = result.eventsNamed("pause")[0]["t"].get<long>();
    EXPECT_LE(times[at - 1], pausedAt);
    EXPECT_GE(times[at], pausedAt);
}

struct StopCase {
    const char* name;
    int signal;  // sent at the question; 0 to answer "s"
};

class PlotToolStopWhilePaused : public testing::TestWithParam<StopCase> {};

TEST_P(PlotToolStopWhilePaused, StopsWithThePenUpAndThePortReleased) {
    test::PpdevStandin standin;
    PlotFolder folder;
    const std::string plot = folder.plotFile(kPlot);
    PseudoTerminal terminal;
    std::string asked;
    const PlotResult result = interruptAndAnswer(standin, plot, terminal, asked, [&](int pid) {
        if (GetParam().signal != 0)
            ::kill(pid, GetParam().signal);
        else
            terminal.type("s\n");
    });

    EXPECT_EQ(result.exitStatus, 130) << result.errors;
    const std::vector<int> written = standin.dataWritten();
    ASSERT_GE(written.size(), kWritesBeforeInterrupt + 1);
    // The pause's pen-up is the last write: nothing after the question.
    EXPECT_EQ(written.back(), written.end()[-2] | 16);
    const std::vector<int> full = test::twinBytes(plot, 0.6);
    EXPECT_TRUE(std::equal(written.begin(), written.end() - 1, full.begin()));
    const std::vector<std::string> calls = standin.calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
              (std::vector<std::string>{"PPRELEASE", "close"}));
    ASSERT_EQ(result.eventsNamed("end").size(), 1u);
    EXPECT_EQ(result.eventsNamed("end")[0]["reason"], "stopped");
}

INSTANTIATE_TEST_SUITE_P(Ways, PlotToolStopWhilePaused,
                         testing::Values(StopCase{"SecondCtrlC", SIGINT},
                                         StopCase{"Sigterm", SIGTERM}, StopCase{"AnswerStop", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlotToolInterrupt, WithoutATerminalCtrlCStops) {
    test::PpdevStandin standin;
    PlotFolder folder;
    const std::string plot = folder.plotFile(kPlot);
    bool sent = false;
    const PlotResult result =
        runPlot({"--device", standin.path(), "--speed", "high", plot}, [&](int pid) {
            if (!sent && standin.dataWritten().size() >= kWritesBeforeInterrupt) {
                ::kill(pid, SIGINT);
                sent = true;
            }
        });

    EXPECT_EQ(result.exitStatus, 130) << result.errors;
    EXPECT_TRUE(result.eventsNamed("pause").empty());
    const std::vector<std::string> calls = standin.calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
              (std::vector<std::string>{"PPRELEASE", "close"}));
    const auto lastWrite = std::find_if(calls.rbegin(), calls.rend(), isWrite);
    ASSERT_NE(lastWrite, calls.rend());
    EXPECT_EQ(std::stoi(lastWrite->substr(8)) & 16, 16);
}

}  // namespace
}  // namespace steptrace::plottest
