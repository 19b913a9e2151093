// Starting from a record on the twin, for random plots and random records: the writes from the
// record on are the full run's, later by a constant; stopping at the record's start and then
// starting from it draws the full run's pen-down path; both end where the full run ends.
#include "resume/startfromrecord.h"

#include <gtest/gtest.h>

#include <random>

#include "resumerig.h"

namespace steptrace::test {
namespace {

constexpr std::int32_t kSettle = kDefaultPenSettleMs;

// The full run, noting how many writes and path vertices came before record `position` was
// armed (or, when no record from there on runs, before the end).
struct FullRun {
    std::vector<PortWrite> writes;
    std::vector<PathVertex> path;
    std::size_t writesBefore = 0;
    std::size_t verticesBefore = 0;
    std::int32_t endX = 0, endY = 0;
};

FullRun runFull(const Machine& machine, const PlotterGeometry& geometry, Position position) {
    ResumeRig rig(machine, geometry);
    FullRun full;
    bool noted = false;
    const auto note = [&] {
        if (noted || rig.machine.plot.table.cursor.index() < position.index()) return;
        noted = true;
        full.writesBefore = rig.bus.writes().size();
        full.verticesBefore = rig.path().size();
    };
    rig.motion.plot_diagram();
    note();
    while (rig.running() && rig.step()) note();
    full.writes = rig.bus.writes();
    full.path = rig.path();
    if (!noted) {
        full.writesBefore = full.writes.size();
        full.verticesBefore = full.path.size();
    }
    full.endX = rig.plotter.x();
    full.endY = rig.plotter.y();
    return full;
}

// Runs `rig` from record `position` on, with the head at (headX, headY) from the origin;
// returns how many writes came before the record's own (the travel and the start byte).
std::size_t runFrom(ResumeRig& rig, const TwinRun& twin, Position position, std::int32_t headX,
                    std::int32_t headY) {
    StartFromRecord start(rig.clock, rig.motion, rig.timers, kSettle);
    start.plan(recordStartAt(twin, position), headX, headY, rig.bus.dataRegister(kBase));
    start.start();
    while (!start.started() && rig.step()) {
        start.afterTick();
    }
    rig.markRecord();
    const std::size_t before = rig.bus.writes().size();
    while (rig.running() && rig.step()) {
    }
    return before;
}

// Column 255 holds no record, so record 255 is the first of row 2.
TEST(RecordNumbers, CountRecordsAcrossRows) {
    const std::pair<std::int32_t, Position> cases[] = {
        {1, {1, 1}}, {254, {1, 254}}, {255, {2, 1}}, {509, {3, 1}}, {64770, {255, 254}}};
    for (const auto& [number, position] : cases) {
        EXPECT_EQ(recordPosition(number), position) << number;
        EXPECT_EQ(recordNumber(position), number) << number;
    }
}

void expectShifted(const std::vector<PortWrite>& full, std::size_t fullFrom,
                   const std::vector<PortWrite>& from, std::size_t fromFrom) {
    ASSERT_EQ(full.size() - fullFrom, from.size() - fromFrom);
    if (full.size() == fullFrom) return;
    const std::int64_t shift = from[fromFrom].time - full[fullFrom].time;
    for (std::size_t i = 0; i < full.size() - fullFrom; ++i) {
        ASSERT_EQ(from[fromFrom + i].value, full[fullFrom + i].value) << "write " << i;
        ASSERT_EQ(from[fromFrom + i].time, full[fullFrom + i].time + shift) << "write " << i;
    }
}

TEST(StartFromRecordProperty, StoppedThenStartedThereDrawsTheFullRun) {
    std::mt19937 random(1512);
    const PlotterGeometry geometry{};
    for (int plotNumber = 0; plotNumber < 60; ++plotNumber) {
        const std::string plot = randomPlot(random);
        const Machine machine = loaded(plot, plotNumber % 2 ? 1.8 : 1.0);
        const std::int32_t records = recordCount(machine.plot.table);
        const std::int32_t k = std::uniform_int_distribution<std::int32_t>(1, records)(random);
        const Position position = recordPosition(k);
        SCOPED_TRACE(plot + " from record " + std::to_string(k));
        const FullRun full = runFull(machine, geometry, position);
        const TwinRun twin = runTwin(machine, geometry);

        // Stopped where record k starts, then "Start from record k" where it stands.
        ResumeRig rig(machine, geometry);
        rig.motion.plot_diagram();
        while (rig.running() && rig.machine.plot.table.cursor.index() < position.index() &&
               rig.step()) {
        }
        rig.motion.stop();
        const std::size_t stoppedWrites = rig.bus.writes().size();
        const std::vector<PathVertex> stoppedPath = rig.path();
        const std::size_t fromWrites =
            runFrom(rig, twin, position, rig.plotter.x() - geometry.startX,
                    rig.plotter.y() - geometry.startY);
        EXPECT_EQ(strokes(rig.path()), strokes(full.path));
        EXPECT_EQ(rig.plotter.x(), full.endX);
        EXPECT_EQ(rig.plotter.y(), full.endY);
        EXPECT_EQ(rig.plotter.lostSteps(), 0);
        ASSERT_EQ(stoppedWrites, full.writesBefore);
        expectShifted(full.writes, full.writesBefore, rig.bus.writes(), fromWrites);
        EXPECT_EQ(strokes(stoppedPath),
                  strokes(full.path).size() > 0
                      ? strokes(std::vector<PathVertex>(full.path.begin(),
                                                        full.path.begin() + full.verticesBefore))
                      : std::vector<Stroke>{});
    }
}

// After a crash or a power cut: the head anywhere (or put back at the plot's start), the
// data register as a fresh port has it, the plot's origin elsewhere.
TEST(StartFromRecordProperty, FromAnywhereTheRestIsTheFullRunsRest) {
    std::mt19937 random(2026);
    for (int plotNumber = 0; plotNumber < 60; ++plotNumber) {
        const std::string plot = randomPlot(random);
        const Machine machine = loaded(plot);
        const std::int32_t records = recordCount(machine.plot.table);
        const std::int32_t k = std::uniform_int_distribution<std::int32_t>(1, records)(random);
        const Position position = recordPosition(k);
        const auto near = [&] {
            return std::uniform_int_distribution<std::int32_t>(-90, 90)(random);
        };
        const PlotterGeometry origin{8000, 6000, 4000 + near(), 3000 + near()};
        PlotterGeometry head = origin;
        if (plotNumber % 3 != 0) {
            head.startX = 4000 + near();
            head.startY = 3000 + near();
        }
        SCOPED_TRACE(plot + " from record " + std::to_string(k));
        const FullRun full = runFull(machine, origin, position);
        const TwinRun twin = runTwin(machine, origin);

        ResumeRig rig(machine, head);
        const std::size_t fromWrites =
            runFrom(rig, twin, position, head.startX - origin.startX, head.startY - origin.startY);
        const std::vector<PathVertex> path = rig.path();
        expectShifted(full.writes, full.writesBefore, rig.bus.writes(), fromWrites);
        EXPECT_EQ(strokes(path), strokes(full.path, full.verticesBefore));
        EXPECT_EQ(rig.plotter.x(), full.endX);
        EXPECT_EQ(rig.plotter.y(), full.endY);
        EXPECT_EQ(rig.plotter.lostSteps(), 0);
        EXPECT_EQ(rig.motion.phase(), RunPhase::Done);
    }
}

}  // namespace
}  // namespace steptrace::test
