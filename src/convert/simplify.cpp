// Douglas–Peucker simplification, with a stack of spans rather than recursion, so that a
// path of millions of points cannot exhaust the call stack.
#include "convert/simplify.h"

#include <cmath>
#include <utility>
#include <vector>

namespace steptrace::convert {

namespace {

// The distance from `p` to the segment a–b.
double distanceToSegment(PointMm p, PointMm a, PointMm b) {
    const double dx = b.x_mm - a.x_mm, dy = b.y_mm - a.y_mm;
    const double squared = dx * dx + dy * dy;
    // When a and b are the same point, as at the two ends of a closed path, t stays 0 and the
    // distance is taken to that point instead of dividing by zero.
    double t = 0.0;
    if (squared > 0.0) t = ((p.x_mm - a.x_mm) * dx + (p.y_mm - a.y_mm) * dy) / squared;
    // Beyond an end the nearest point is the end itself: for a (0, 0), b (10, 0) and p (13, 4), t
    // is 1.3, cut to 1, and the distance is 5, not 4.
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    return std::hypot(p.x_mm - (a.x_mm + t * dx), p.y_mm - (a.y_mm + t * dy));
}

PolylineMm simplified(const PolylineMm& path, double tolerance_mm) {
    if (path.size() < 3) return path;
    std::vector<bool> keep(path.size(), false);
    keep.front() = keep.back() = true;
    std::vector<std::pair<std::size_t, std::size_t>> spans{{0, path.size() - 1}};
    while (!spans.empty()) {
        const auto [first, last] = spans.back();
        spans.pop_back();
        // Lower than any distance, so a span with no vertex inside passes the tolerance test below
        // and is not split.
        double farthest_mm = -1.0;
        std::size_t farthest = first;
        for (std::size_t i = first + 1; i < last; ++i) {
            const double d_mm = distanceToSegment(path[i], path[first], path[last]);
            if (d_mm > farthest_mm) {
                farthest_mm = d_mm;
                farthest = i;
            }
        }
        if (farthest_mm <= tolerance_mm) continue;
        keep[farthest] = true;
        // Both new spans share the kept vertex and are shorter than the one they replace, so the
        // loop ends. Their order on the stack does not change which vertices stay.
        spans.emplace_back(first, farthest);
        spans.emplace_back(farthest, last);
    }
    PolylineMm kept;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (keep[i]) kept.push_back(path[i]);
    }
    return kept;
}

}  // namespace

DrawingMm simplifiedPaths(DrawingMm drawing, double tolerance_mm) {
    for (PolylineMm& path : drawing.paths) path = simplified(path, tolerance_mm);
    return drawing;
}

}  // namespace steptrace::convert
