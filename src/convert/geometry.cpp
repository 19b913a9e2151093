// Bounding boxes, lengths, scaling and rounding to steps of a drawing.
#include "convert/geometry.h"

#include <algorithm>
#include <cmath>

namespace steptrace::convert {

namespace {

double distance(PointMm a, PointMm b) {
    return std::hypot(b.x_mm - a.x_mm, b.y_mm - a.y_mm);
}

}  // namespace

ExtentMm extentOf(const DrawingMm& drawing) {
    ExtentMm extent;
    for (const PolylineMm& path : drawing.paths) {
        for (const PointMm& point : path) {
            // The first point sets all four bounds; starting from the zeros would stretch every
            // box to the origin. A single dot gives a box of no width that is still not empty.
            if (extent.empty) {
                extent = {point.x_mm, point.y_mm, point.x_mm, point.y_mm, false};
                continue;
            }
            extent.minX_mm = std::min(extent.minX_mm, point.x_mm);
            extent.minY_mm = std::min(extent.minY_mm, point.y_mm);
            extent.maxX_mm = std::max(extent.maxX_mm, point.x_mm);
            extent.maxY_mm = std::max(extent.maxY_mm, point.y_mm);
        }
    }
    return extent;
}

DrawingMm scaled(DrawingMm drawing, double factor) {
    for (PolylineMm& path : drawing.paths) {
        for (PointMm& point : path) {
            point.x_mm *= factor;
            point.y_mm *= factor;
        }
    }
    return drawing;
}

DrawingMm moved(DrawingMm drawing, double dx_mm, double dy_mm) {
    for (PolylineMm& path : drawing.paths) {
        for (PointMm& point : path) {
            point.x_mm += dx_mm;
            point.y_mm += dy_mm;
        }
    }
    return drawing;
}

double lengthOf(const DrawingMm& drawing) {
    double length_mm = 0.0;
    for (const PolylineMm& path : drawing.paths) {
        // Starting at 1 leaves dots and empty paths adding nothing, and the gaps between paths are
        // not counted.
        for (std::size_t i = 1; i < path.size(); ++i) {
            length_mm += distance(path[i - 1], path[i]);
        }
    }
    return length_mm;
}

double penUpTravelOf(const DrawingMm& drawing) {
    double travel_mm = 0.0;
    // A default point is the origin, so the first move is measured from the head's start.
    PointMm head;
    for (const PolylineMm& path : drawing.paths) {
        // An empty path has no front or back to read, and the head stays where it was.
        if (path.empty()) continue;
        travel_mm += distance(head, path.front());
        head = path.back();
    }
    // The way home counts too: one path from (3, 4) to (0, 10) gives 5 + 10 = 15 mm.
    return travel_mm + distance(head, PointMm{});
}

DrawingMm withoutEmptyPaths(DrawingMm drawing) {
    DrawingMm kept;
    // The result is built field by field, so anything else a drawing carries has to be copied here
    // as well.
    kept.clipped_mm = drawing.clipped_mm;
    for (std::size_t p = 0; p < drawing.paths.size(); ++p) {
        if (drawing.paths[p].empty()) continue;
        kept.paths.push_back(std::move(drawing.paths[p]));
        // Layers are matched to paths by index, so a name moves along with its path or is dropped
        // with it. The check covers drawings that name no layers.
        if (p < drawing.layers.size()) kept.layers.push_back(std::move(drawing.layers[p]));
    }
    return kept;
}

std::vector<StepPath> toSteps(const DrawingMm& drawing, double steps_per_mm) {
    std::vector<StepPath> stepPaths;
    stepPaths.reserve(drawing.paths.size());
    for (const PolylineMm& path : drawing.paths) {
        StepPath steps;
        steps.reserve(path.size());
        for (const PointMm& point : path) {
            // Each point is rounded from its own position, not from the previous step, so rounding
            // errors do not add up along a path.
            const StepPoint rounded{
                static_cast<std::int32_t>(std::lround(point.x_mm * steps_per_mm)),
                static_cast<std::int32_t>(std::lround(point.y_mm * steps_per_mm))};
            // At 10 steps per mm, x values of 1.01, 1.04 and 1.26 round to 10, 10 and 13, and the
            // second 10 is left out.
            if (steps.empty() || !(steps.back() == rounded)) steps.push_back(rounded);
        }
        // The original path's size tells a real dot from a short line that shrank to one step.
        // Because paths can be dropped, indices in the result need not match those of the drawing
        // or its layers.
        if (steps.size() >= 2 || (path.size() == 1 && !steps.empty())) {
            stepPaths.push_back(std::move(steps));
        }
    }
    return stepPaths;
}

}  // namespace steptrace::convert
