// The converter's pipeline: each step a function over plain data.
#include "convert/pipeline.h"

#include <algorithm>
#include <cmath>

#include "convert/converterror.h"
#include "convert/planner.h"
#include "convert/plotwriter.h"
#include "convert/speedmarker.h"
#include "convert/twincheck.h"
#include "plot/recordtable.h"
#include "text/messages.h"

namespace steptrace::convert {

namespace {

// Coordinates beyond this many steps could not be plotted within the record table anyway
// (64,770 records of at most 4,999 steps), and would overflow the step arithmetic.
constexpr double kMaxReach_steps = 1e8;

void checkReach(const ExtentMm& extent, double steps_per_mm) {
    if (extent.empty) return;
    const double reachX_mm = std::max(std::abs(extent.minX_mm), std::abs(extent.maxX_mm));
    const double reachY_mm = std::max(std::abs(extent.minY_mm), std::abs(extent.maxY_mm));
    if (!(std::max(reachX_mm, reachY_mm) * steps_per_mm <= kMaxReach_steps)) {
        throw ConvertError(messages::drawingTooLarge(reachX_mm, reachY_mm, steps_per_mm));
    }
}

double fitFactor(const ExtentMm& extent, const std::array<double, 2>& fit_mm) {
    const double w = extent.width_mm();
    const double h = extent.height_mm();
    if (w <= 0.0 && h <= 0.0) return 1.0;
    if (w <= 0.0) return fit_mm[1] / h;
    if (h <= 0.0) return fit_mm[0] / w;
    return std::min(fit_mm[0] / w, fit_mm[1] / h);
}

std::array<std::int32_t, 2> stepExtent(const std::vector<StepPath>& paths) {
    StepPoint low = paths.front().front();
    StepPoint high = low;
    for (const StepPath& path : paths) {
        for (const StepPoint& p : path) {
            low = {std::min(low.x, p.x), std::min(low.y, p.y)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y)};
        }
    }
    return {high.x - low.x, high.y - low.y};
}

}  // namespace

ConvertedPlot convertDrawingMm(DrawingMm drawing, const ConvertOptions& options,
                               const std::string& source) {
    drawing = oriented(std::move(drawing), options.orientation);
    if (options.fit_mm)
        drawing = scaled(std::move(drawing), fitFactor(extentOf(drawing), *options.fit_mm));
    checkReach(extentOf(drawing), options.steps_per_mm);
    drawing = orderPaths(std::move(drawing), options.order);
    const std::vector<StepPath> paths = toSteps(drawing, options.steps_per_mm);
    if (paths.empty()) throw ConvertError(messages::nothingToDraw(source));

    const PlannedPlot plan = planPlot(paths, options.speedFactor);
    if (plan.records.size() > static_cast<std::size_t>(Position::kCapacity)) {
        throw ConvertError(messages::drawingNeedsTooManyRecords(
            static_cast<std::int64_t>(plan.records.size()), Position::kCapacity));
    }
    ConvertedPlot converted;
    // The speed the records are timed for comes first; the loader skips it.
    converted.plotText = speedMarker(options.speedFactor) + writePlot(plan.records);
    const TwinCheck check = checkOnTwin(converted.plotText, plan, options.speedFactor);

    ConvertFigures& figures = converted.figures;
    const ExtentMm extent = extentOf(drawing);
    figures.records = static_cast<std::int64_t>(plan.records.size());
    figures.paths = static_cast<std::int64_t>(paths.size());
    figures.size_mm = {extent.width_mm(), extent.height_mm()};
    figures.size_steps = stepExtent(paths);
    figures.penDown_mm = lengthOf(drawing);
    figures.penUp_mm = penUpTravelOf(drawing);
    figures.run_ms = check.run_ms;
    figures.maxVertexError_steps = check.maxVertexError_steps;
    return converted;
}

}  // namespace steptrace::convert
