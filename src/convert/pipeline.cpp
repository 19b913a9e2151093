// The converter's pipeline: each step a function over plain data.
#include "convert/pipeline.h"

#include <algorithm>
#include <cmath>

#include "convert/converterror.h"
#include "convert/dedupe.h"
#include "convert/multipass.h"
#include "convert/pathmerge.h"
#include "convert/planner.h"
#include "convert/plotwriter.h"
#include "convert/reach.h"
#include "convert/reloop.h"
#include "convert/simplify.h"
#include "convert/shortpaths.h"
#include "convert/speedmarker.h"
#include "convert/twincheck.h"
#include "plot/recordtable.h"
#include "text/messages.h"

namespace steptrace::convert {

namespace {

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

// A plot never takes the head left of or below its start: the start is the paper's corner.
void checkAheadOfStart(const std::vector<StepPath>& paths, double steps_per_mm) {
    StepPoint low;
    for (const StepPath& path : paths) {
        for (const StepPoint& p : path) low = {std::min(low.x, p.x), std::min(low.y, p.y)};
    }
    if (low.x < 0 || low.y < 0) {
        throw ConvertError(
            messages::drawingBehindStart(-low.x / steps_per_mm, -low.y / steps_per_mm));
    }
}

// One plan, or with `options.parts` the plans of the parts of a drawing too large for one
// table. A plan needs at least one record per vertex; a drawing that cannot fit is cut into
// parts (or refused) before any single plan is tried, and the planner stops at a full table.
std::vector<PlannedPlot> plannedFiles(const std::vector<StepPath>& paths,
                                      const ConvertOptions& options,
                                      const ConvertProgress& progress) {
    if (const std::int64_t fewest = fewestRecords(paths); fewest > Position::kCapacity) {
        if (!options.parts) {
            throw ConvertError(messages::drawingNeedsTooManyRecords(fewest, Position::kCapacity));
        }
        return planParts(paths, options.speedFactor, Position::kCapacity, progress);
    }
    try {
        return {planPlot(paths, options.speedFactor, Position::kCapacity, progress)};
    } catch (const ConvertError&) {
        if (!options.parts) throw;
    }
    return planParts(paths, options.speedFactor, Position::kCapacity, progress);
}

}  // namespace

DrawingMm placed(DrawingMm drawing, const ConvertOptions& options) {
    // Turned and mirrored in place: the drawn extent keeps its lower-left corner, so that a
    // drawing on the page stays on it.
    const ExtentMm upright = extentOf(drawing);
    drawing = oriented(std::move(drawing), options.orientation);
    if (!upright.empty) {
        const ExtentMm turned = extentOf(drawing);
        drawing = moved(std::move(drawing), upright.minX_mm - turned.minX_mm,
                        upright.minY_mm - turned.minY_mm);
    }
    if (options.page_mm || options.fit_mm) {
        const std::array<double, 2> box = options.page_mm ? *options.page_mm : *options.fit_mm;
        const BoxMm area = insetBy({0.0, 0.0, box[0], box[1]}, options.margin_mm);
        if (options.fit_mm) {
            const std::array<double, 2> fit =
                options.page_mm ? *options.fit_mm
                                : std::array<double, 2>{area.width_mm, area.height_mm};
            drawing = scaled(std::move(drawing), fitFactor(extentOf(drawing), fit));
        }
        const Align align =
            options.align.value_or(options.page_mm ? Align::Centre : Align::BottomLeft);
        return alignedIn(std::move(drawing), area, align);
    }
    if (options.origin == PlotOrigin::Drawing) {
        const ExtentMm extent = extentOf(drawing);
        drawing = moved(std::move(drawing), -extent.minX_mm, -extent.minY_mm);
    }
    return drawing;
}

DrawingMm cleanedUp(DrawingMm drawing, const ConvertOptions& options) {
    if (options.dedupe) drawing = withoutRepeats(std::move(drawing));
    if (options.merge_mm > 0.0) drawing = mergedPaths(std::move(drawing), options.merge_mm);
    if (options.simplify_mm > 0.0)
        drawing = simplifiedPaths(std::move(drawing), options.simplify_mm);
    if (options.minLength_mm > 0.0 || options.dropDots)
        drawing = withoutShortPaths(std::move(drawing), options.minLength_mm, options.dropDots);
    return multipassed(std::move(drawing), options.passes);
}

DrawingMm prepared(DrawingMm drawing, const ConvertOptions& options) {
    drawing = placed(std::move(drawing), options);
    checkReach(extentOf(drawing), options.steps_per_mm);
    drawing = cleanedUp(std::move(drawing), options);
    drawing = orderPaths(std::move(drawing), options.order);
    if (options.reloop) drawing = relooped(std::move(drawing));
    return drawing;
}

ConvertedPlot convertDrawingMm(DrawingMm drawing, const ConvertOptions& options,
                               const std::string& source) {
    drawing = prepared(std::move(drawing), options);
    const std::vector<StepPath> paths = toSteps(drawing, options.steps_per_mm);
    if (paths.empty()) throw ConvertError(messages::nothingToDraw(source));
    checkAheadOfStart(paths, options.steps_per_mm);

    // Planning and the twin's check take about as long as each other.
    const std::vector<PlannedPlot> plans =
        plannedFiles(paths, options, progressPart(options.progress, 0.0, 0.5));
    ConvertedPlot converted;
    ConvertFigures& figures = converted.figures;
    std::vector<std::string> texts;
    for (const PlannedPlot& plan : plans) {
        // The speed the records are timed for comes first; the loader skips it.
        texts.push_back(speedMarker(options.speedFactor) + writePlot(plan.records));
        figures.records += static_cast<std::int64_t>(plan.records.size());
    }
    const TwinCheck check =
        checkOnTwin(texts, plans, options.speedFactor, progressPart(options.progress, 0.5, 1.0));
    reportProgress(options.progress, 1.0);
    if (plans.size() == 1) {
        converted.plotText = std::move(texts.front());
    } else {
        converted.parts = std::move(texts);
        for (const PlannedPlot& plan : plans) {
            figures.partRecords.push_back(static_cast<std::int64_t>(plan.records.size()));
        }
    }

    const ExtentMm extent = extentOf(drawing);
    figures.paths = static_cast<std::int64_t>(paths.size());
    figures.size_mm = {extent.width_mm(), extent.height_mm()};
    figures.size_steps = stepExtent(paths);
    figures.penDown_mm = lengthOf(drawing);
    figures.penUp_mm = penUpTravelOf(drawing);
    figures.clipped_mm = drawing.clipped_mm;
    figures.run_ms = check.run_ms;
    figures.maxVertexError_steps = check.maxVertexError_steps;
    return converted;
}

}  // namespace steptrace::convert
