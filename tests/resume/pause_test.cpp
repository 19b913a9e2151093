// Pausing on the twin, for random plots and pause points (mid-record, at record ends, on ties):
// the same pen-down path and end, and the uninterrupted run's writes plus one pen-up and one
// pen-down write per pause, later by the pauses before them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "resumerig.h"

namespace steptrace::test {
namespace {

constexpr std::int32_t kSettle = kDefaultPenSettleMs;
const PlotterGeometry kGeometry{};

struct Pause {
    std::int64_t atMs;     // in the uninterrupted run's timeline
    std::int64_t lastsMs;  // until the resume
};

// The paused run: each pause and its resume given in the paused run's own timeline.
std::vector<PortWrite> runPaused(ResumeRig& rig, const std::vector<Pause>& pauses) {
    rig.motion.plot_diagram();
    std::int64_t shift = 0;
    for (const Pause& pause : pauses) {
        const std::int64_t at = pause.atMs + shift;
        const std::int64_t resumeAt = at + pause.lastsMs;
        rig.runBefore(at);
        rig.clock.advanceTo(at);
        if (rig.motion.pause()) {
            rig.clock.delayAll(resumeAt - at + kSettle);
            rig.clock.advanceTo(resumeAt);
            EXPECT_TRUE(rig.motion.resume());
            shift += pause.lastsMs + kSettle;
        }
    }
    rig.runBefore(INT64_MAX);
    return rig.bus.writes();
}

// What the pauses must make of the uninterrupted run's writes, worked out from them alone.
std::vector<PortWrite> expectedWrites(const std::vector<PortWrite>& full,
                                      const std::vector<Pause>& pauses) {
    std::vector<PortWrite> expected;
    std::int64_t shift = 0;
    std::size_t next = 0;
    for (const Pause& pause : pauses) {
        // Writes due before the pause's millisecond come before it; those due at it, after.
        for (; next < full.size() && full[next].time < pause.atMs; ++next) {
            expected.push_back({full[next].time + shift, kBase, full[next].value});
        }
        const std::uint16_t last = next == 0 ? 0 : full[next - 1].value;
        expected.push_back({pause.atMs + shift, kBase, static_cast<std::uint16_t>(last | 16)});
        expected.push_back({pause.atMs + shift + pause.lastsMs, kBase, last});
        shift += pause.lastsMs + kSettle;
    }
    for (; next < full.size(); ++next) {
        expected.push_back({full[next].time + shift, kBase, full[next].value});
    }
    return expected;
}

TEST(PauseProperty, SamePathAndEndAndTheWritesShifted) {
    std::mt19937 random(20261216);
    int tiesPaused = 0;
    for (int plotNumber = 0; plotNumber < 60; ++plotNumber) {
        const std::string plot = randomPlot(random);
        const Machine machine = loaded(plot, plotNumber % 2 ? 0.6 : 1.0);
        ResumeRig full(machine, kGeometry);
        full.motion.plot_diagram();
        full.runBefore(INT64_MAX);
        const std::vector<PortWrite> fullWrites = full.bus.writes();
        if (fullWrites.empty()) continue;

        // Candidate pause points: record ends, ticks of both axes on one ms, anywhere.
        std::map<std::int64_t, int> writesAt;
        for (const PortWrite& w : fullWrites) ++writesAt[w.time];
        std::vector<std::int64_t> ties;
        for (const auto& [time, count] : writesAt) {
            if (count > 1) ties.push_back(time);
        }
        std::set<std::int64_t> points;
        const std::int64_t lastWrite = fullWrites.back().time;
        const auto anywhere = [&] {
            return std::uniform_int_distribution<std::int64_t>(0, lastWrite)(random);
        };
        for (int i = 0; i < 3; ++i) points.insert(anywhere());
        if (!ties.empty()) {
            points.insert(ties[random() % ties.size()]);
            ++tiesPaused;
        }
        // Just after a tick; the run is over after its last one, so nothing to pause there.
        points.insert(std::min(fullWrites[random() % fullWrites.size()].time + 1, lastWrite));
        std::vector<Pause> pauses;
        for (const std::int64_t at : points) {
            pauses.push_back({at, std::uniform_int_distribution<std::int64_t>(0, 400)(random)});
        }

        ResumeRig paused(machine, kGeometry);
        const std::vector<PortWrite> pausedWrites = runPaused(paused, pauses);
        SCOPED_TRACE(plot);
        const std::vector<PortWrite> expected = expectedWrites(fullWrites, pauses);
        ASSERT_EQ(pausedWrites.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(pausedWrites[i], expected[i]) << "write " << i;
        }
        EXPECT_EQ(strokes(paused.path()), strokes(full.path()));
        EXPECT_EQ(paused.plotter.x(), full.plotter.x());
        EXPECT_EQ(paused.plotter.y(), full.plotter.y());
        EXPECT_EQ(paused.plotter.penDownSteps(), full.plotter.penDownSteps());
        EXPECT_EQ(paused.motion.phase(), RunPhase::Done);
    }
    EXPECT_GT(tiesPaused, 10);
}

}  // namespace
}  // namespace steptrace::test
