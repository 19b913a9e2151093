// Converter benchmark: a drawing of 10,000 short paths, converted with both orderings; prints
// the time of each pipeline step and the pen-up travel.
#include <chrono>
#include <cstdio>
#include <random>

#include "convert/pathorder.h"
#include "convert/pipeline.h"
#include "convert/planner.h"
#include "convert/plotwriter.h"
#include "convert/twincheck.h"

namespace {

using namespace steptrace::convert;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// 10,000 strokes of two or three points, 1 to 4 mm long, scattered over 250 x 180 mm (ahead of
// the start: a stroke reaches at most 4 mm back).
DrawingMm strokes(unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> x(4, 254), y(4, 184), reach(-2, 2);
    DrawingMm drawing;
    for (int p = 0; p < 10000; ++p) {
        PolylineMm path{{x(random), y(random)}};
        const int points = 2 + static_cast<int>(random() % 2);
        for (int i = 1; i < points; ++i) {
            path.push_back({path.back().x_mm + reach(random), path.back().y_mm + reach(random)});
        }
        drawing.paths.push_back(path);
    }
    return drawing;
}

// 10,000 hatch strokes of 2 mm in 100 rows, drawn row by row as a program would emit them.
DrawingMm hatch() {
    DrawingMm drawing;
    for (int row = 0; row < 100; ++row) {
        for (int column = 0; column < 100; ++column) {
            const double x = column * 2.5, y = row * 1.8;
            drawing.paths.push_back({{x, y}, {x + 1.4, y + 1.4}});
        }
    }
    return drawing;
}

void run(const DrawingMm& drawing, PathOrder order, const char* name) {
    ConvertOptions options;
    options.order = order;
    Clock::time_point start = Clock::now();
    const DrawingMm ordered = orderPaths(drawing, order);
    const double order_ms = msSince(start);
    start = Clock::now();
    const std::vector<StepPath> paths = toSteps(ordered, options.steps_per_mm);
    const PlannedPlot plan = planPlot(paths, options.speedFactor);
    const double plan_ms = msSince(start);
    start = Clock::now();
    const std::string text = writePlot(plan.records);
    const double write_ms = msSince(start);
    start = Clock::now();
    const TwinCheck check = checkOnTwin(text, plan, options.speedFactor);
    const double twin_ms = msSince(start);
    start = Clock::now();
    const ConvertedPlot whole = convertDrawingMm(drawing, options, "bench");
    const double whole_ms = msSince(start);
    std::printf(
        "%-8s order %7.1f ms  plan %7.1f ms  write %5.1f ms  twin check %7.1f ms  | whole "
        "conversion %7.1f ms | %6lld records, pen-up %8.1f mm, pen-down %7.1f mm, run %.1f min\n",
        name, order_ms, plan_ms, write_ms, twin_ms, whole_ms,
        static_cast<long long>(whole.figures.records), whole.figures.penUp_mm,
        whole.figures.penDown_mm, static_cast<double>(check.run_ms) / 60000.0);
}

}  // namespace

int main() {
    const DrawingMm scattered = strokes(2026);
    const DrawingMm rows = hatch();
    for (int round = 0; round < 3; ++round) {
        std::printf("round %d: 10,000 scattered strokes\n", round + 1);
        run(scattered, PathOrder::Keep, "keep");
        run(scattered, PathOrder::Nearest, "nearest");
        std::printf("round %d: 10,000 hatch strokes, row by row\n", round + 1);
        run(rows, PathOrder::Keep, "keep");
        run(rows, PathOrder::Nearest, "nearest");
    }
    return 0;
}
