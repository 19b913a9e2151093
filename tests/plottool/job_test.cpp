// steptrace-plot with a job: its files one after another as the twin runs them, and at a pen
// change a question on the terminal with the pen up, the run held until the answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/ppdevstandin.h"
#include "jobfolder.h"
#include "plotfolder.h"
#include "plotrunner.h"
#include "text/messages.h"

namespace steptrace::plottest {
namespace {

constexpr int kPenUp = 16;

// "PD+2,+0;" leaves its X step line high: a next file started on that line would lose a step.
TEST(PlotToolJob, RunsItsFilesAsTheTwinDoes) {
    PlotFolder folder;
    const std::string job = writeJob(folder.path(), {{"a.mind", "PD+2,+0;", std::nullopt},
                                                     {"b.mind", "PD+30,+12;PU-5,+5;", std::nullopt},
                                                     {"c.mind", "PD+3,-5;PD-1,+0;", std::nullopt}});
    test::PpdevStandin standin;
    const PlotResult result = runPlot({"--device", standin.path(), "--speed", "high", job});

    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    const std::vector<int> twin = simWrites({"--speed", "high", job});
    ASSERT_GT(twin.size(), 60u);
    EXPECT_EQ(standin.dataWritten(), twin);
    EXPECT_EQ(result.eventsNamed("load").size(), 3u);
    ASSERT_EQ(result.eventsNamed("end").size(), 1u);
    EXPECT_EQ(result.eventsNamed("end")[0]["reason"], "done");
}

// The pen change names the pen and the file; while it is asked the pen is up and nothing more
// is written; "resume" goes on with exactly the twin's bytes.
TEST(PlotToolJob, AsksForThePenAndResumes) {
    PlotFolder folder;
    const std::string job = writeJob(
        folder.path(), {{"a.mind", "PD+40,+30;", std::nullopt}, {"b.mind", "PD-20,+10;", "red"}});
    const std::string question = messages::penChangeResumeOrStop("red", 2, 2);
    test::PpdevStandin standin;
    PseudoTerminal terminal;
    std::string asked;
    std::vector<int> atQuestion;
    const PlotResult result =
        runPlot({"--device", standin.path(), "--speed", "high", job},
                [&](int) {
                    asked += terminal.read();
                    if (atQuestion.empty() && asked.find(question) != std::string::npos) {
                        atQuestion = standin.dataWritten();
                        terminal.type("r\n");
                    }
                },
                {.stateHome = folder.stateHome(), .terminal = terminal.childSide()});

    ASSERT_EQ(result.exitStatus, 0) << result.errors << asked;
    const std::vector<int> twin = simWrites({"--speed", "high", job});
    EXPECT_EQ(standin.dataWritten(), twin);
    ASSERT_FALSE(atQuestion.empty()) << asked;
    EXPECT_NE(atQuestion.back() & kPenUp, 0);
    EXPECT_LT(atQuestion.size(), twin.size());
    ASSERT_EQ(result.eventsNamed("pen-change").size(), 1u);
    EXPECT_EQ(result.eventsNamed("pen-change")[0]["pen"], "red");
    EXPECT_EQ(result.eventsNamed("pen-change")[0]["file"], 2);
}

struct PenStopCase {
    const char* name;
    bool terminal;  // answered "s" on a terminal; without one nobody can change the pen
};

class PlotToolJobPenStop : public testing::TestWithParam<PenStopCase> {};

// Stopped at the pen change: the first file drawn whole, the pen up, and the command that
// goes on with the second file's first record from where the head stands.
TEST_P(PlotToolJobPenStop, StopsWithTheFirstFileDrawnAndSaysHowToGoOn) {
    PlotFolder folder;
    const std::string job = writeJob(
        folder.path(), {{"a.mind", "PD+40,+30;", std::nullopt}, {"b.mind", "PD-20,+10;", "red"}});
    test::PpdevStandin standin;
    PseudoTerminal terminal;
    std::string asked;
    const PlotResult result =
        runPlot({"--device", standin.path(), "--speed", "high", job},
                [&](int) {
                    asked += terminal.read();
                    if (asked.find("[r/s]") != std::string::npos) terminal.type("s\n");
                },
                {.stateHome = folder.stateHome(),
                 .terminal = GetParam().terminal ? terminal.childSide() : -1});

    EXPECT_EQ(result.exitStatus, 130) << result.errors;
    const std::vector<int> twin = simWrites({"--speed", "high", job});
    const std::vector<int> written = standin.dataWritten();
    ASSERT_FALSE(written.empty());
    ASSERT_LT(written.size(), twin.size());
    EXPECT_TRUE(std::equal(written.begin(), written.end(), twin.begin()));
    EXPECT_NE(written.back() & kPenUp, 0);
    // The head where the twin of the first file alone leaves it.
    const nlohmann::json first =
        simEvents({"--speed", "high", "--summary", folder.path() + "/a.mind"}).back();
    const std::string head = std::to_string(first["x"].get<int>() - 4000) + "," +
                             std::to_string(first["y"].get<int>() - 3000);
    ASSERT_EQ(result.eventsNamed("continue").size(), 1u);
    const std::string command = result.eventsNamed("continue")[0]["command"];
    EXPECT_NE(command.find(" --from-record 2:1 --head " + head + " "), std::string::npos)
        << command;
}

INSTANTIATE_TEST_SUITE_P(Ways, PlotToolJobPenStop,
                         testing::Values(PenStopCase{"AnswerStop", true},
                                         PenStopCase{"NoTerminal", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace steptrace::plottest
