// The program killed with SIGKILL at a random moment of a run, started again with the head
// where the killed run left it, and continued "Where it stopped" as its journal says: the two
// runs' pen-down steps together are the full run's, and the continued run's are exactly the
// full run's from the journal's record on. That takes a journal that names the head exactly:
// one that lags the run by a step draws the rest off its line.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "motion/machine.h"
#include "motion/motioncontrol.h"
#include "motion/portaccess.h"
#include "plot/plotloader.h"
#include "plotter/plottermodel.h"
#include "port/simulatedport.h"
#include "resume/journal.h"
#include "timing/virtualclock.h"

extern char** environ;

namespace steptrace::test {
namespace {

using Step = std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t>;
using namespace std::chrono_literals;

// Ten records of about a second each at the window's speed, pen down but for one.
const std::string kPlot =
    "PD+60,+0;PD+0,+60;PD-60,+0;PD+0,-60;PU+30,+30;PD+45,+45;PD-45,+0;PD+0,-45;PD+40,+20;"
    "PD-20,+40;";

struct FullRun {
    std::vector<Step> steps;         // pen-down steps, in order
    std::vector<std::size_t> split;  // split[k]: pen-down steps made before record k started
};

class Collect final : public PlotterStepObserver {
public:
    explicit Collect(std::vector<Step>& steps) : steps_(steps) {}
    void onStep(const PlotterStep& step) override {
        if (step.penDown) steps_.emplace_back(step.fromX, step.fromY, step.toX, step.toY);
    }

private:
    std::vector<Step>& steps_;
};

// The reference: the plot run headless on the virtual clock from the plotter's start.
FullRun fullRun(const std::string& plotFile) {
    FullRun run;
    Machine machine;
    machine.settings.activationReset();
    VirtualClock clock;
    SimulatedBus bus;
    PlotterModel plotter;
    Collect collect(run.steps);
    plotter.setStepObserver(&collect);
    bus.attach(&plotter);
    SimulatedPortFactory ports(bus);
    PortAccess port(machine.run, ports);
    const std::unique_ptr<TickTimer> poll = clock.createTimer();
    const std::unique_ptr<TickTimer> x = clock.createTimer();
    const std::unique_ptr<TickTimer> y = clock.createTimer();
    MotionControl motion(machine, {*poll, *x, *y}, port);
    LoadDisplay display;
    loadPlotFile(plotFile, machine.plot, machine.settings.speed_factor, display);
    run.split.push_back(0);  // no record 0
    const auto noteArmed = [&] {
        // Record n is at index n - 1 of the table's first row, for a plot this short.
        while (static_cast<std::int32_t>(run.split.size()) - 1 <=
               machine.plot.table.cursor.index()) {
            run.split.push_back(run.steps.size());
        }
    };
    motion.plot_diagram();
    noteArmed();
    while (motion.phase() == RunPhase::Running && clock.step()) noteArmed();
    return run;
}

// The steps a helper wrote: the pen-down ones, and where the last step of all ended (none
// when it made no step).
struct StepsFile {
    std::vector<Step> penDown;
    std::optional<std::pair<std::int32_t, std::int32_t>> end;
};

StepsFile readSteps(const QString& path) {
    StepsFile steps;
    std::ifstream in(QFile::encodeName(path).toStdString());
    std::int32_t down = 0, a = 0, b = 0, c = 0, d = 0;
    while (in >> down >> a >> b >> c >> d) {
        if (down != 0) steps.penDown.emplace_back(a, b, c, d);
        steps.end = {c, d};
    }
    return steps;
}

pid_t spawn(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

// The exit status, or none when the child did not end in time (it is then killed).
std::optional<int> waitFor(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(20ms);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A plot in a folder of its own, with the journal under it, and the two runs' steps files.
class KillAndContinue : public ::testing::Test {
protected:
    void writePlot(const std::string& content) {
        QFile file(plot);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content.data(), static_cast<qint64>(content.size()));
        ::setenv("XDG_STATE_HOME", QFile::encodeName(state).constData(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }

    // The killed run's journal and steps, taken "Where it stopped" by a second run whose
    // plotter's head stands where the first one's stopped: together the two draw the full run.
    void continueAndCheck(const StepsFile& killed, const JournalSnapshot& kept) {
        const pid_t second =
            spawn({helper, "continue", QFile::encodeName(secondSteps).toStdString(),
                   std::to_string(killed.end->first), std::to_string(killed.end->second)});
        ASSERT_GT(second, 0);
        ASSERT_EQ(waitFor(second, 120s), std::optional(0));

        const FullRun full = fullRun(QFile::encodeName(plot).toStdString());
        const std::vector<Step> before = killed.penDown;
        const std::vector<Step> after = readSteps(secondSteps).penDown;
        const std::size_t from = full.split.at(static_cast<std::size_t>(kept.record));

        // The killed run drew the full run's beginning, at least up to the journal's record.
        ASSERT_LE(before.size(), full.steps.size());
        EXPECT_TRUE(std::equal(before.begin(), before.end(), full.steps.begin()));
        EXPECT_GE(before.size(), from);
        // The continued run drew the full run's rest from the start of that record.
        EXPECT_EQ(after, std::vector<Step>(full.steps.begin() + static_cast<std::ptrdiff_t>(from),
                                           full.steps.end()));
        std::set<Step> together(before.begin(), before.end());
        together.insert(after.begin(), after.end());
        EXPECT_EQ(together, std::set<Step>(full.steps.begin(), full.steps.end()));
        // The run reached its end: no journal is left to offer.
        EXPECT_FALSE(QFile::exists(QString::fromStdString(journal)));
    }

    QTemporaryDir dir;
    const QString plot = dir.filePath(QStringLiteral("square.mind"));
    const QString state = dir.filePath(QStringLiteral("state"));
    const std::string journal = journalPath(QFile::encodeName(state).constData(), nullptr);
    const QString firstSteps = dir.filePath(QStringLiteral("first.steps"));
    const QString secondSteps = dir.filePath(QStringLiteral("second.steps"));
    const std::string helper = STEPTRACE_CONTINUE_WINDOW;
};

TEST_F(KillAndContinue, TheTwoRunsTogetherDrawTheFullPlot) {
    writePlot(kPlot);
    // The first run, killed at a random moment of its 5.3 s, wherever its journal writes are.
    const pid_t first = spawn({helper, "start", QFile::encodeName(plot).toStdString(),
                               QFile::encodeName(firstSteps).toStdString()});
    ASSERT_GT(first, 0);
    std::random_device seed;
    const unsigned seedValue = seed();
    std::mt19937 random(seedValue);
    const auto killAfter = std::chrono::milliseconds(500 + random() % 4000);
    SCOPED_TRACE("seed " + std::to_string(seedValue) + ", killed " +
                 std::to_string(killAfter.count()) + " ms after the first step");
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline && !readSteps(firstSteps).end)
        std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(killAfter);
    ::kill(first, SIGKILL);
    int status = 0;
    ::waitpid(first, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    const StepsFile killed = readSteps(firstSteps);
    ASSERT_TRUE(killed.end) << "the first run made no step";
    const std::optional<JournalSnapshot> kept = readJournal(journal);
    ASSERT_TRUE(kept);
    ASSERT_LT(kept->record, kept->records) << "killed too late: the run was at its end";
    continueAndCheck(killed, *kept);
}

// The one moment a journal published at the end of each tick misses: the program dies inside
// the port write of a step, after the plotter took it. The journal names the head where that
// step put it, and the run continued from there draws the rest on the plot's lines.
TEST_F(KillAndContinue, KilledInsideAStepsWriteTheJournalNamesWhereTheStepPutTheHead) {
    // Three records of a third of a second each, every step pen down; the kill comes two thirds
    // into the run, after the text journal has been written at least once.
    writePlot("PD+20,+0;PD+0,+20;PD-20,+0;");
    const FullRun full = fullRun(QFile::encodeName(plot).toStdString());
    const std::size_t killAt = full.steps.size() * 2 / 3;
    const pid_t first =
        spawn({helper, "start", QFile::encodeName(plot).toStdString(),
               QFile::encodeName(firstSteps).toStdString(), std::to_string(killAt)});
    ASSERT_GT(first, 0);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (::waitpid(first, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    if (std::chrono::steady_clock::now() >= deadline) {
        ::kill(first, SIGKILL);
        ::waitpid(first, &status, 0);
        FAIL() << "the window did not reach step " << killAt;
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const StepsFile killed = readSteps(firstSteps);
    ASSERT_EQ(killed.penDown.size(), killAt);
    const std::optional<JournalSnapshot> kept = readJournal(journal);
    ASSERT_TRUE(kept);
    const PlotterGeometry start;  // the helper's plotter starts the plot here
    EXPECT_EQ(kept->headX, killed.end->first - start.startX);
    EXPECT_EQ(kept->headY, killed.end->second - start.startY);
    // The record whose steps the kill cut short.
    const auto record = std::lower_bound(full.split.begin() + 1, full.split.end(), killAt);
    EXPECT_EQ(kept->record, record - full.split.begin() - 1);
    continueAndCheck(killed, *kept);
}

}  // namespace
}  // namespace steptrace::test
