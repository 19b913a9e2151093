// The converter's plain data: drawings as polylines in millimetres, and paths in whole steps.
//
// A drawing's coordinates are measured from the head's start with Y up, whatever the file's
// own axes were; readers turn their format into this and nothing later knows the format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace steptrace::convert {

// What a reader gives at most, whatever its file asks for: bounds on the memory and on the work
// of every later step. Readers count against them before they make the points.
inline constexpr std::size_t kMaxDrawingPoints = 4000000;
inline constexpr std::size_t kMaxDrawingPaths = 1000000;

struct PointMm {
    double x_mm = 0.0;
    double y_mm = 0.0;
};

using PolylineMm = std::vector<PointMm>;

// Pen-down polylines in drawing order; the pen is up between them. A polyline of one point
// is a dot: the pen lowered and raised in place.
struct DrawingMm {
    std::vector<PolylineMm> paths;
    double clipped_mm = 0.0;  // the length of lines the reader cut off at the page's edge
    // Each path's layer (its pen colour, or HPGL pen), as the reader names it; empty when the
    // reader tells none. Only the readers and the split into layers keep it.
    std::vector<std::string> layers{};
};

// The drawing's bounding box; empty when it has no point.
struct ExtentMm {
    double minX_mm = 0.0, minY_mm = 0.0, maxX_mm = 0.0, maxY_mm = 0.0;
    bool empty = true;

    double width_mm() const { return empty ? 0.0 : maxX_mm - minX_mm; }
    double height_mm() const { return empty ? 0.0 : maxY_mm - minY_mm; }
};

struct StepPoint {
    std::int32_t x = 0;  // steps from the start, +X to the right
    std::int32_t y = 0;  // steps from the start, +Y up

    bool operator==(const StepPoint&) const = default;
};

using StepPath = std::vector<StepPoint>;

ExtentMm extentOf(const DrawingMm& drawing);
// Every point multiplied by `factor` (about the origin, the head's start).
DrawingMm scaled(DrawingMm drawing, double factor);
// Every point moved by (dx_mm, dy_mm).
DrawingMm moved(DrawingMm drawing, double dx_mm, double dy_mm);
// The summed length of the polylines.
double lengthOf(const DrawingMm& drawing);
// The pen-up travel from the start through every path and back: what the ordering shortens.
double penUpTravelOf(const DrawingMm& drawing);

// The drawing without its empty paths (and their layers).
DrawingMm withoutEmptyPaths(DrawingMm drawing);

// Rounds every point to the nearest step and drops repeated points; a path of one point stays
// a dot, and a longer path that rounds to one point is dropped.
std::vector<StepPath> toSteps(const DrawingMm& drawing, double steps_per_mm);

}  // namespace steptrace::convert
