// A run killed at a random moment and continued from its journal: the head where the motors
// held it, or put back at the plot's start by hand after a power cut. The record in progress
// is drawn again from its start, over itself, so together the two runs draw every pen-down
// step of the full run and nothing else, and end where it ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <tuple>

#include "resume/journal.h"
#include "resume/sha256.h"
#include "resume/startfromrecord.h"
#include "resumerig.h"

namespace steptrace::test {
namespace {

using StepSet = std::set<std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t>>;

// Every pen-down step, as the lattice edge it covers (either direction), on to the recorder.
class DrawnSteps : public PlotterStepObserver {
public:
    explicit DrawnSteps(PlotterStepObserver& next) : next_(next) {}
    void onStep(const PlotterStep& step) override {
        if (step.penDown && !step.lost) {
            const auto a = std::make_pair(step.fromX, step.fromY);
            const auto b = std::make_pair(step.toX, step.toY);
            const auto [lo, hi] = std::minmax(a, b);
            steps.insert({lo.first, lo.second, hi.first, hi.second});
        }
        next_.onStep(step);
    }
    StepSet steps;

private:
    PlotterStepObserver& next_;
};

TEST(ContinueAfterAKill, BothRunsTogetherDrawTheFullPlot) {
    std::mt19937 random(99);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("steptrace-continue-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string plotFile = (folder / "plot.mind").string();
    const std::string journal = (folder / "state" / "steptrace" / "journal").string();
    const PlotterGeometry origin{};
    for (int plotNumber = 0; plotNumber < 40; ++plotNumber) {
        const std::string plot = randomPlot(random);
        std::ofstream(plotFile, std::ios::binary) << plot;
        const Machine machine = loaded(plot);
        SCOPED_TRACE(plot);

        ResumeRig full(machine, origin);
        DrawnSteps fullSteps(full.recorder);
        full.plotter.setStepObserver(&fullSteps);
        full.motion.plot_diagram();
        full.runBefore(INT64_MAX);
        if (full.clock.now() == 0) continue;

        // Killed at a random moment of the run, after its journal was last written.
        ResumeRig killed(machine, origin);
        DrawnSteps killedSteps(killed.recorder);
        killed.plotter.setStepObserver(&killedSteps);
        killed.motion.plot_diagram();
        killed.runBefore(std::uniform_int_distribution<std::int64_t>(0, full.clock.now())(random));
        const Position cursor = killed.machine.plot.table.cursor;
        writeJournal(journal, {.plotFile = plotFile,
                               .plotSha256 = sha256OfFile(plotFile),
                               .speedFactor = machine.settings.speed_factor,
                               .record = recordNumber(cursor),
                               .records = recordCount(machine.plot.table),
                               .headX = killed.plotter.x() - origin.startX,
                               .headY = killed.plotter.y() - origin.startY,
                               .state = JournalState::Running});

        // The next start: the journal, the check, then "Start from record k".
        const std::optional<JournalSnapshot> kept = readJournal(journal);
        ASSERT_TRUE(kept);
        ASSERT_TRUE(checkJournal(*kept).offer);
        const TwinRun twin = runTwin(loaded(plot, kept->speedFactor), origin);
        for (const bool powerCut : {false, true}) {
            PlotterGeometry head = origin;
            if (!powerCut) {
                head.startX = origin.startX + kept->headX;
                head.startY = origin.startY + kept->headY;
            }
            ResumeRig again(loaded(plot, kept->speedFactor), head);
            DrawnSteps againSteps(again.recorder);
            again.plotter.setStepObserver(&againSteps);
            StartFromRecord start(again.clock, again.motion, again.timers, kDefaultPenSettleMs);
            start.plan(recordStartAt(twin, recordPosition(kept->record)),
                       head.startX - origin.startX, head.startY - origin.startY,
                       again.bus.dataRegister(kBase));
            start.start();
            while ((!start.started() || again.running()) && again.step()) start.afterTick();

            StepSet together = killedSteps.steps;
            together.insert(againSteps.steps.begin(), againSteps.steps.end());
            EXPECT_EQ(together, fullSteps.steps) << (powerCut ? "after a power cut" : "held");
            EXPECT_EQ(again.plotter.x(), full.plotter.x());
            EXPECT_EQ(again.plotter.y(), full.plotter.y());
        }
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace steptrace::test
