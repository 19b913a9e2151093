// The planner on random drawings at every speed, and a naive conversion that drifts where the
// planner lands.
#include "convert/planner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>

#include "convert/converterror.h"
#include "convert/pipeline.h"
#include "convert/plotwriter.h"
#include "twinprobe.h"

namespace steptrace::test {
namespace {

using convert::StepPath;
using convert::StepPoint;

// Random polylines with tiny, short, long and axis-parallel segments, each vertex also near
// the last. The pipeline checks every record on the twin itself; here the run is repeated
// independently and every vertex is looked for in the twin's path.
TEST(PlannerTest, RandomDrawingsLandOnEveryVertexAtEverySpeed) {
    for (const double speed : {1.0, 0.6, 1.2, 1.8}) {
        std::mt19937 random(7 + static_cast<unsigned>(speed * 10));
        convert::DrawingMm drawing;
        for (int p = 0; p < 12; ++p) {
            convert::PolylineMm path;
            convert::PointMm at{std::uniform_real_distribution<double>(0, 300)(random),
                                std::uniform_real_distribution<double>(0, 300)(random)};
            path.push_back(at);
            for (int v = 0; v < 12; ++v) {
                const double reach_mm = std::array{0.15, 1.0, 8.0, 120.0}[random() % 4];
                std::uniform_real_distribution<double> step(-reach_mm, reach_mm);
                at = {at.x_mm + step(random), random() % 5 == 0 ? at.y_mm : at.y_mm + step(random)};
                path.push_back(at);
            }
            drawing.paths.push_back(path);
        }
        // A plot never goes left of or below its start: the drawing is put ahead of it.
        const convert::ExtentMm extent = convert::extentOf(drawing);
        drawing = convert::moved(drawing, -extent.minX_mm, -extent.minY_mm);
        convert::ConvertOptions options;
        options.order = convert::PathOrder::Keep;  // the vertices are checked in drawing order
        options.speedFactor = speed;
        const convert::ConvertedPlot converted =
            convert::convertDrawingMm(drawing, options, "random");
        const TwinRun run = runOnTwin(converted.plotText, speed);
        ASSERT_TRUE(run.complete);
        EXPECT_EQ(run.plotter.x(), kRoomyPlotter.startX) << "speed " << speed;
        EXPECT_EQ(run.plotter.y(), kRoomyPlotter.startY) << "speed " << speed;
        const std::int32_t error =
            maxVertexError_steps(convert::toSteps(drawing, options.steps_per_mm), run);
        EXPECT_EQ(error, 0);
        EXPECT_TRUE(nearTies(axisTicks(converted.plotText, speed), 2).empty()) << "speed " << speed;
    }
}

// What a converter that ignores the tick rules writes: two ticks per step on each axis, one
// record per segment.
std::string naivePlot(const std::vector<StepPath>& paths) {
    std::vector<convert::PlotRecord> records;
    StepPoint head;
    const auto move = [&](StepPoint to, bool penDown) {
        const std::int32_t dx = to.x - head.x;
        const std::int32_t dy = to.y - head.y;
        records.push_back(
            {penDown, 2 * std::abs(dx), 2 * std::abs(dy), dx < 0 ? -1 : 1, dy < 0 ? -1 : 1});
        head = to;
    };
    for (const StepPath& path : paths) {
        for (std::size_t i = 0; i < path.size(); ++i) move(path[i], i > 0);
    }
    move(StepPoint{}, false);
    return convert::writePlot(records);
}

// A star of ten edges: the naive plot ends away from its start; the planned one does not.
TEST(PlannerTest, NaiveCountsDriftWhereThePlannerLands) {
    const std::vector<StepPath> star = {{{300, 20},
                                         {370, 220},
                                         {580, 220},
                                         {410, 350},
                                         {480, 560},
                                         {300, 430},
                                         {120, 560},
                                         {190, 350},
                                         {20, 220},
                                         {230, 220},
                                         {300, 20}}};
    const TwinRun naive = runOnTwin(naivePlot(star), 1.0);
    const std::int32_t driftX = naive.plotter.x() - kRoomyPlotter.startX;
    const std::int32_t driftY = naive.plotter.y() - kRoomyPlotter.startY;
    // One naive record per vertex: the head after record i should stand on vertex i + 1.
    std::int32_t worst = 0;
    std::size_t vertex = 0;
    for (std::size_t i = 0; i + 1 < naive.records.size(); ++i) {
        while (vertex + 1 < naive.path.size() &&
               naive.path[vertex + 1].timeMs <= naive.records[i].endMs) {
            ++vertex;
        }
        const StepPoint target = i == 0 ? star[0][0] : star[0][i];
        worst = std::max({worst, std::abs(naive.path[vertex].x - kRoomyPlotter.startX - target.x),
                          std::abs(naive.path[vertex].y - kRoomyPlotter.startY - target.y)});
    }
    std::cout << "naive star: vertices up to " << worst << " steps off, the head ends (" << driftX
              << ", " << driftY << ") steps from its start\n";
    EXPECT_GT(std::max(std::abs(driftX), std::abs(driftY)), 1);

    const TwinRun planned =
        runOnTwin(convert::writePlot(convert::planPlot(star, 1.0).records), 1.0);
    EXPECT_EQ(planned.plotter.x(), kRoomyPlotter.startX);
    EXPECT_EQ(planned.plotter.y(), kRoomyPlotter.startY);
}

// No number in a record exceeds four digits, however long the move.
TEST(PlannerTest, LongMovesAreSplitWithinFourDigits) {
    const std::vector<StepPath> paths = {{{0, 0}, {30000, 0}, {30000, 25000}, {0, 1}}};
    const convert::PlannedPlot plan = convert::planPlot(paths, 1.0);
    for (const convert::PlotRecord& record : plan.records) {
        EXPECT_LE(record.xTicks, 9999);
        EXPECT_LE(record.yTicks, 9999);
    }
    const TwinRun run = runOnTwin(convert::writePlot(plan.records), 1.0,
                                  PlotterGeometry{60000, 60000, 10000, 10000});
    EXPECT_EQ(run.plotter.x(), 10000);
    EXPECT_EQ(run.plotter.y(), 10000);
}

// Pen-up legs thousands of steps long against a step or a few: the counts nearest the nominal
// ones would give the short axis a period of six whole digits at slow speed, which the loader
// refuses. The pipeline loads the plot and runs it on the twin, so converting is the check.
TEST(PlannerTest, LongTravelAgainstAFewStepsPlansOnlyLoadableRecords) {
    struct Case {
        const char* name;
        convert::DrawingMm drawing;
        double steps_per_mm;
    };
    const Case cases[] = {
        {"strokes 40 mm apart", {{{{0, 0}, {5, 0}}, {{45, 0.05}, {50, 0.05}}}}, 80.0},
        {"strokes 400 mm apart", {{{{0, 0}, {1, 0}}, {{401, 0.1}, {402, 0.1}}}}, 80.0},
        {"travel against one step", {{{{0, 0}, {1, 0}}, {{401, 0.1}, {402, 0.1}}}}, 10.0},
    };
    for (const Case& c : cases) {
        for (const double speed : {1.0, 0.6, 1.2, 1.8}) {
            convert::ConvertOptions options;
            options.steps_per_mm = c.steps_per_mm;
            options.speedFactor = speed;
            EXPECT_NO_THROW(convert::convertDrawingMm(c.drawing, options, "test"))
                << c.name << " at " << speed;
        }
    }
}

// The planner gives up as soon as the table would overflow, and the bound it is checked against
// first is a true lower bound: a hand-counted case, and never more than a plan's records.
TEST(PlannerTest, StopsAtTheRecordLimitAndTheFewestRecordsBoundHolds) {
    const std::vector<StepPath> paths = {{{0, 0}, {30000, 0}, {30000, 25000}, {0, 1}}};
    // Moves of 0, 30000, 25000, 30000 and 1 steps at most 5000 a record: 0+6+5+6+1.
    EXPECT_EQ(convert::fewestRecords(paths), 18);
    const convert::PlannedPlot plan = convert::planPlot(paths, 1.0);
    EXPECT_LE(convert::fewestRecords(paths), static_cast<std::int64_t>(plan.records.size()));
    EXPECT_NO_THROW(convert::planPlot(paths, 1.0, plan.records.size()));
    EXPECT_THROW(convert::planPlot(paths, 1.0, plan.records.size() - 1), convert::ConvertError);
}

// Where the drawing lands: the run's path on the twin, from the start, in steps at 10 per mm.
struct Placement {
    const char* name;
    std::optional<std::array<double, 2>> fit_mm;
    convert::PlotOrigin origin;
    StepPoint low, high;  // the extent of the twin's path
};

// A 50 mm square at (100, 20) on the page: as it stands; moved to the start; fitted into
// 100 x 100 (factor 2, from the start); fitted into 40 x 80 (factor 0.8, 40 x 40 mm).
TEST(PlannerTest, FitAndOriginPlaceTheDrawnExtent) {
    const convert::DrawingMm square{{{{100, 20}, {150, 20}, {150, 70}, {100, 70}, {100, 20}}}};
    const Placement cases[] = {
        {"page", std::nullopt, convert::PlotOrigin::Page, {0, 0}, {1500, 700}},
        {"drawing", std::nullopt, convert::PlotOrigin::Drawing, {0, 0}, {500, 500}},
        {"fit 100,100",
         std::array<double, 2>{100, 100},
         convert::PlotOrigin::Page,
         {0, 0},
         {1000, 1000}},
        {"fit 40,80", std::array<double, 2>{40, 80}, convert::PlotOrigin::Page, {0, 0}, {400, 400}},
    };
    for (const Placement& c : cases) {
        convert::ConvertOptions options;
        options.fit_mm = c.fit_mm;
        options.origin = c.origin;
        const TwinRun run = runOnTwin(convertDrawingMm(square, options, "square").plotText, 1.0);
        StepPoint low{run.path.front().x, run.path.front().y}, high = low;
        for (const PathVertex& v : run.path) {
            low = {std::min(low.x, v.x), std::min(low.y, v.y)};
            high = {std::max(high.x, v.x), std::max(high.y, v.y)};
        }
        const StepPoint start{kRoomyPlotter.startX, kRoomyPlotter.startY};
        EXPECT_EQ((StepPoint{low.x - start.x, low.y - start.y}), c.low) << c.name;
        EXPECT_EQ((StepPoint{high.x - start.x, high.y - start.y}), c.high) << c.name;
    }
}

// A line left of and below the start is refused, whatever else the drawing holds; the same
// drawing with its own origin converts.
TEST(PlannerTest, LinesBehindTheStartAreRefused) {
    const convert::DrawingMm drawing{{{{-2.5, 10}, {20, 10}}, {{5, -1}, {5, 30}}}};
    convert::ConvertOptions options;
    try {
        convert::convertDrawingMm(drawing, options, "behind");
        ADD_FAILURE() << "no error";
    } catch (const convert::ConvertError& error) {
        EXPECT_STREQ(error.what(),
                     "the drawing reaches 2.5 mm left of and 1.0 mm below the start, where a plot "
                     "never goes: use --origin drawing or --fit");
    }
    options.origin = convert::PlotOrigin::Drawing;
    EXPECT_EQ(convert::convertDrawingMm(drawing, options, "behind").figures.size_steps,
              (std::array<std::int32_t, 2>{225, 310}));
}

}  // namespace
}  // namespace steptrace::test
