// steptrace-plot killed with SIGKILL at a random moment of its run, and continued as its journal
// says, with the head where the killed run left it: the continued run's pen-down steps land
// exactly on the full run's, and the two runs together draw all of them. The journal has to
// name the head exactly for that; one that lags the run by a step draws the rest off its line.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/ppdevstandin.h"
#include "common/twinbytes.h"
#include "jobfolder.h"
#include "plotfolder.h"
#include "plotrunner.h"
#include "plotter/plottermodel.h"
#include "resume/journal.h"

namespace steptrace::plottest {
namespace {

using Step = std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t>;

// Six records of a few hundred ms each at the high speed, one of them pen up.
constexpr const char* kPlot = "PD+60,+0;PD+0,+60;PU-30,-30;PD-30,+30;PD+45,+45;PD-45,+0;";

// The pen-down steps and the end of `bytes` written to a plotter that stands at (x, y).
struct Replay {
    std::vector<Step> penDown;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

Replay replay(const std::vector<int>& bytes, std::int32_t x, std::int32_t y) {
    class Collect final : public PlotterStepObserver {
    public:
        explicit Collect(std::vector<Step>& steps) : steps_(steps) {}
        void onStep(const PlotterStep& step) override {
            if (step.penDown) steps_.emplace_back(step.fromX, step.fromY, step.toX, step.toY);
        }

    private:
        std::vector<Step>& steps_;
    };
    Replay result;
    PlotterModel plotter({8000, 6000, x, y});
    Collect collect(result.penDown);
    plotter.setStepObserver(&collect);
    for (const int byte : bytes) plotter.dataWritten(static_cast<std::uint8_t>(byte));
    result.x = plotter.x();
    result.y = plotter.y();
    return result;
}

// The run's length on the twin's timeline, in ms.
long runMs(const std::string& plot) {
    long end = 0;
    for (const nlohmann::json& event : simEvents({"--speed", "high", plot})) {
        if (event.value("event", "") == "end") end = event["t"].get<long>();
    }
    return end;
}

// The killed run drew the full run's beginning, the continued one its end, and together they
// leave nothing out.
void expectTheFullRun(const Replay& full, const Replay& killedRun, const Replay& continued) {
    const std::vector<Step>& steps = full.penDown;
    ASSERT_LE(killedRun.penDown.size(), steps.size());
    EXPECT_TRUE(std::equal(killedRun.penDown.begin(), killedRun.penDown.end(), steps.begin()));
    ASSERT_LE(continued.penDown.size(), steps.size());
    EXPECT_TRUE(std::equal(continued.penDown.begin(), continued.penDown.end(),
                           steps.end() - static_cast<std::ptrdiff_t>(continued.penDown.size())))
        << "the continued run drew off the full run's line";
    EXPECT_GE(killedRun.penDown.size() + continued.penDown.size(), steps.size());
    EXPECT_EQ(std::make_pair(continued.x, continued.y), std::make_pair(full.x, full.y));
}

// The continue command, with the head where the killed run left it (as the bytes the device
// took put it): the two runs together draw the full run.
// The journal a killed run left; it must name the head where the bytes the device took put it.
std::optional<JournalSnapshot> journalAtTheHead(test::PpdevStandin& standin,
                                                const PlotSetup& setup) {
    const Replay killedRun = replay(standin.dataWritten(), 4000, 3000);
    std::optional<JournalSnapshot> journal =
        readJournal(journalPath(setup.stateHome.c_str(), nullptr));
    if (journal) {
        EXPECT_EQ(journal->headX, killedRun.x - 4000);
        EXPECT_EQ(journal->headY, killedRun.y - 3000);
    }
    return journal;
}

void continueAndCheck(test::PpdevStandin& standin, const PlotSetup& setup, const std::string& plot,
                      const JournalSnapshot& journal, const Replay& full) {
    const std::vector<int> before = standin.dataWritten();
    const Replay killedRun = replay(before, 4000, 3000);
    standin.setFault({});
    // In a job the record is named in its file: "F:K".
    const std::string record =
        (journal.job ? std::to_string(journal.job->file) + ":" : std::string()) +
        std::to_string(journal.record);
    const PlotResult second =
        runPlot({"--device", standin.path(), "--speed", "high", "--from-record", record, "--head",
                 std::to_string(journal.headX) + "," + std::to_string(journal.headY), plot},
                {}, setup);
    ASSERT_EQ(second.exitStatus, 0) << second.errors;
    const std::vector<int> all = standin.dataWritten();
    const Replay continued = replay(
        std::vector<int>(all.begin() + static_cast<std::ptrdiff_t>(before.size()), all.end()),
        killedRun.x, killedRun.y);
    expectTheFullRun(full, killedRun, continued);
}

TEST(PlotToolKillAndContinue, TheContinuedRunLandsOnTheFullRunsSteps) {
    PlotFolder folder;
    const std::string plot = folder.plotFile(kPlot);
    const Replay full = replay(test::twinBytes(plot, 0.6), 4000, 3000);
    const long length = runMs(plot);
    ASSERT_GT(length, 2000);
    std::random_device seed;
    const unsigned seedValue = seed();
    std::mt19937 random(seedValue);
    SCOPED_TRACE("seed " + std::to_string(seedValue));

    for (int trial = 0; trial < 3; ++trial) {
        // Anywhere between a tenth and nine tenths of the run, not at a journal write.
        const auto killAfter = std::chrono::milliseconds(
            length / 10 + static_cast<long>(random() % static_cast<unsigned>(length * 8 / 10)));
        SCOPED_TRACE("killed after " + std::to_string(killAfter.count()) + " ms");
        test::PpdevStandin standin;
        const PlotSetup setup{.stateHome = folder.stateHome() + std::to_string(trial)};
        std::optional<std::chrono::steady_clock::time_point> firstWrite;
        bool killed = false;
        const PlotResult first = runPlot(
            {"--device", standin.path(), "--speed", "high", plot},
            [&](int pid) {
                if (!firstWrite && !standin.dataWritten().empty())
                    firstWrite = std::chrono::steady_clock::now();
                if (!killed && firstWrite &&
                    std::chrono::steady_clock::now() - *firstWrite >= killAfter) {
                    ::kill(pid, SIGKILL);
                    killed = true;
                }
            },
            setup);
        ASSERT_EQ(first.exitStatus, 128 + SIGKILL) << first.errors;
        const std::optional<JournalSnapshot> journal = journalAtTheHead(standin, setup);
        ASSERT_TRUE(journal);
        continueAndCheck(standin, setup, plot, *journal, full);
    }
}

// The one moment a journal published after the device's write misses: the program dies inside
// the write of a byte that moves the head, once the device has taken it. The journal names the
// head where that byte put it.
TEST(PlotToolKillAndContinue, KilledInsideAStepsWriteTheJournalNamesWhereTheStepPutTheHead) {
    PlotFolder folder;
    const std::string plot = folder.plotFile(kPlot);
    const std::vector<int> bytes = test::twinBytes(plot, 0.6);
    const Replay full = replay(bytes, 4000, 3000);
    // The first byte past the middle of the run that moves the head, counted from 1.
    PlotterModel plotter({8000, 6000, 4000, 3000});
    std::size_t killAt = 0;
    for (std::size_t i = 0; i < bytes.size() && killAt == 0; ++i) {
        const std::pair<std::int32_t, std::int32_t> before(plotter.x(), plotter.y());
        plotter.dataWritten(static_cast<std::uint8_t>(bytes[i]));
        if (i >= bytes.size() / 2 && before != std::pair(plotter.x(), plotter.y())) killAt = i + 1;
    }
    ASSERT_GT(killAt, 0U);
    test::PpdevStandin standin("kill:" + std::to_string(killAt));
    const PlotSetup setup{.stateHome = folder.stateHome()};
    const PlotResult killed =
        runPlot({"--device", standin.path(), "--speed", "high", plot}, {}, setup);
    ASSERT_EQ(killed.exitStatus, 128 + SIGKILL) << killed.errors;
    ASSERT_EQ(standin.dataWritten().size(), killAt);
    const std::optional<JournalSnapshot> journal = journalAtTheHead(standin, setup);
    ASSERT_TRUE(journal);
    continueAndCheck(standin, setup, plot, *journal, full);
}

// The same in the middle of a job's second file: the journal names the job, the file within it
// and that file's SHA-256, and the continued run goes on from that file's record.
TEST(PlotToolKillAndContinue, InAJobsSecondFileTheJournalNamesTheFile) {
    PlotFolder folder;
    const std::string first = "PD+40,+0;PD+0,-25;";
    const std::string job = writeJob(
        folder.path(), {{"first.mind", first, std::nullopt}, {"second.mind", kPlot, std::nullopt}});
    const Replay full = replay(simWrites({"--speed", "high", job}), 4000, 3000);
    const long firstMs = runMs(folder.plotFile(first));
    const long secondMs = runMs(folder.plotFile(kPlot));
    ASSERT_GT(secondMs, 2000);
    std::random_device seed;
    const unsigned seedValue = seed();
    std::mt19937 random(seedValue);
    // Between a tenth and nine tenths of the second file.
    const auto killAfter = std::chrono::milliseconds(
        firstMs + secondMs / 10 +
        static_cast<long>(random() % static_cast<unsigned>(secondMs * 8 / 10)));
    SCOPED_TRACE("seed " + std::to_string(seedValue) + ", killed after " +
                 std::to_string(killAfter.count()) + " ms");
    test::PpdevStandin standin;
    const PlotSetup setup{.stateHome = folder.stateHome()};
    std::optional<std::chrono::steady_clock::time_point> firstWrite;
    const PlotResult killed = runPlot(
        {"--device", standin.path(), "--speed", "high", job},
        [&](int pid) {
            if (!firstWrite && !standin.dataWritten().empty())
                firstWrite = std::chrono::steady_clock::now();
            if (firstWrite && std::chrono::steady_clock::now() - *firstWrite >= killAfter)
                ::kill(pid, SIGKILL);
        },
        setup);
    ASSERT_EQ(killed.exitStatus, 128 + SIGKILL) << killed.errors;
    const std::optional<JournalSnapshot> journal = journalAtTheHead(standin, setup);
    ASSERT_TRUE(journal);
    ASSERT_TRUE(journal->job);
    EXPECT_EQ(journal->job->jobFile, job);
    EXPECT_EQ(journal->job->file, 2);
    EXPECT_EQ(journal->job->files, 2);
    EXPECT_EQ(journal->plotFile, folder.path() + "/second.mind");
    EXPECT_EQ(journal->plotSha256, sha256Of(kPlot));
    continueAndCheck(standin, setup, job, *journal, full);
}

}  // namespace
}  // namespace steptrace::plottest
