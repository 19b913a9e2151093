// Reloop: for a closed path between `from` and `to`, the point of its outline that minimises
// |from − q| + |q − to|. Along one segment's line that sum is convex, and its least value is
// where the line crosses the straight way from `from` to `to` (or to `to` mirrored in the
// line, when both lie on one side); clamped to the segment, that is the segment's best point.
#include "convert/reloop.h"

#include <algorithm>
#include <cmath>

namespace steptrace::convert {

namespace {

double distance(PointMm a, PointMm b) {
    return std::hypot(b.x_mm - a.x_mm, b.y_mm - a.y_mm);
}

bool closed(const PolylineMm& path) {
    return path.size() > 2 && path.front().x_mm == path.back().x_mm &&
           path.front().y_mm == path.back().y_mm;
}

// The point of segment a–b with the least travel from `from` to it and on to `to`.
PointMm bestOnSegment(PointMm a, PointMm b, PointMm from, PointMm to) {
    const double length_mm = distance(a, b);
    if (length_mm == 0.0) return a;
    const double ux = (b.x_mm - a.x_mm) / length_mm, uy = (b.y_mm - a.y_mm) / length_mm;
    const auto along = [&](PointMm p) { return (p.x_mm - a.x_mm) * ux + (p.y_mm - a.y_mm) * uy; };
    const auto across = [&](PointMm p) { return (p.y_mm - a.y_mm) * ux - (p.x_mm - a.x_mm) * uy; };
    const double fromAlong = along(from), toAlong = along(to);
    const double fromAcross = std::abs(across(from)), toAcross = std::abs(across(to));
    // The crossing, with `to` on the other side of the line.
    const double sum = fromAcross + toAcross;
    const double crossing =
        sum == 0.0 ? fromAlong : fromAlong + (toAlong - fromAlong) * fromAcross / sum;
    const double t = std::clamp(crossing, 0.0, length_mm);
    return {a.x_mm + ux * t, a.y_mm + uy * t};
}

// The closed `path` turned to start at `seam`, which lies on its segment `segment`–next.
PolylineMm turnedTo(const PolylineMm& path, std::size_t segment, PointMm seam) {
    const std::size_t loop = path.size() - 1;  // its points without the repeated first
    PolylineMm turned{seam};
    for (std::size_t k = 1; k <= loop; ++k) turned.push_back(path[(segment + k) % loop]);
    turned.push_back(seam);
    // The seam on a vertex: that vertex once.
    turned.erase(
        std::unique(turned.begin(), turned.end(),
                    [](PointMm a, PointMm b) { return a.x_mm == b.x_mm && a.y_mm == b.y_mm; }),
        turned.end());
    return turned;
}

PolylineMm reloopedBetween(const PolylineMm& path, PointMm from, PointMm to) {
    double best_mm = distance(from, path.front()) + distance(path.front(), to);
    std::size_t bestSegment = 0;
    PointMm bestSeam = path.front();
    bool better = false;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const PointMm seam = bestOnSegment(path[i], path[i + 1], from, to);
        const double travel_mm = distance(from, seam) + distance(seam, to);
        // Less by more than rounding noise, so that an equal seam stays where it was.
        if (travel_mm < best_mm - 1e-9) {
            best_mm = travel_mm;
            bestSegment = i;
            bestSeam = seam;
            better = true;
        }
    }
    return better ? turnedTo(path, bestSegment, bestSeam) : path;
}

}  // namespace

DrawingMm relooped(DrawingMm drawing) {
    PointMm head;  // the start
    for (std::size_t p = 0; p < drawing.paths.size(); ++p) {
        PolylineMm& path = drawing.paths[p];
        if (path.empty()) continue;
        if (closed(path)) {
            PointMm next;  // the start again, after the last path
            for (std::size_t q = p + 1; q < drawing.paths.size(); ++q) {
                if (drawing.paths[q].empty()) continue;
                next = drawing.paths[q].front();
                break;
            }
            path = reloopedBetween(path, head, next);
        }
        head = path.back();
    }
    return drawing;
}

}  // namespace steptrace::convert
