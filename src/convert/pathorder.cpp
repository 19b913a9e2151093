// Greedy nearest-path ordering over a grid of path ends.
//
// The grid keeps the search near the head: rings of cells are searched outwards until no
// unsearched cell can hold an end nearer than the best found, so 10,000 paths take
// milliseconds rather than the seconds of comparing every pair.
#include "convert/pathorder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "convert/shortestorder.h"

namespace steptrace::convert {

namespace {

struct PathEnd {
    std::size_t path;
    bool reversed;  // this end is the path's last point
};

class EndGrid {
public:
    EndGrid(const DrawingMm& drawing, const ExtentMm& extent) : drawing_(drawing) {
        const double width_mm = std::max(extent.width_mm(), 1e-9);
        const double height_mm = std::max(extent.height_mm(), 1e-9);
        const double cells = std::max(1.0, std::sqrt(static_cast<double>(drawing.paths.size())));
        cell_mm_ = std::max(width_mm, height_mm) / cells;
        originX_mm_ = extent.minX_mm;
        originY_mm_ = extent.minY_mm;
        columns_ = static_cast<int>(width_mm / cell_mm_) + 1;
        rows_ = static_cast<int>(height_mm / cell_mm_) + 1;
        cells_.resize(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_));
        for (std::size_t i = 0; i < drawing.paths.size(); ++i) {
            add(drawing.paths[i].front(), {i, false});
            add(drawing.paths[i].back(), {i, true});
        }
    }

    // The nearest end of a path not yet taken; `used` marks the taken paths.
    PathEnd nearest(PointMm head, const std::vector<bool>& used) const {
        const int headColumn = column(head.x_mm);
        const int headRow = row(head.y_mm);
        // The head may stand outside the grid: rings start at its distance from it.
        const double outsideX_mm = std::max(
            {0.0, originX_mm_ - head.x_mm, head.x_mm - (originX_mm_ + columns_ * cell_mm_)});
        const double outsideY_mm =
            std::max({0.0, originY_mm_ - head.y_mm, head.y_mm - (originY_mm_ + rows_ * cell_mm_)});
        const double outside_mm = std::hypot(outsideX_mm, outsideY_mm);
        double best_mm = std::numeric_limits<double>::infinity();
        PathEnd best{0, false};
        const int maxRing = std::max(columns_, rows_);
        for (int ring = 0; ring <= maxRing; ++ring) {
            // Every end in this ring or beyond is at least (ring - 1) cells away.
            if (std::max(outside_mm, (ring - 1) * cell_mm_) > best_mm) break;
            forRing(headColumn, headRow, ring, [&](const std::vector<PathEnd>& ends) {
                for (const PathEnd& end : ends) {
                    if (used[end.path]) continue;
                    const PolylineMm& path = drawing_.paths[end.path];
                    const PointMm point = end.reversed ? path.back() : path.front();
                    const double d_mm = std::hypot(point.x_mm - head.x_mm, point.y_mm - head.y_mm);
                    if (d_mm < best_mm || (d_mm == best_mm && end.path < best.path)) {
                        best_mm = d_mm;
                        best = end;
                    }
                }
            });
        }
        return best;
    }

private:
    // Cells are counted in double: a point far from a small drawing lies more cells away
    // than an int holds, and is clamped onto the grid's edge first.
    int column(double x_mm) const { return cellOf((x_mm - originX_mm_) / cell_mm_, columns_); }
    int row(double y_mm) const { return cellOf((y_mm - originY_mm_) / cell_mm_, rows_); }
    static int cellOf(double cells, int count) {
        const double cell = std::floor(cells);
        if (!(cell > 0.0)) return 0;
        return static_cast<int>(std::min(cell, static_cast<double>(count - 1)));
    }

    void add(PointMm point, PathEnd end) {
        cells_[static_cast<std::size_t>(row(point.y_mm)) * columns_ + column(point.x_mm)]
            .push_back(end);
    }

    template <typename Visit>
    void forRing(int centreColumn, int centreRow, int ring, Visit visit) const {
        for (int r = centreRow - ring; r <= centreRow + ring; ++r) {
            if (r < 0 || r >= rows_) continue;
            const bool edgeRow = r == centreRow - ring || r == centreRow + ring;
            const int step = edgeRow || ring == 0 ? 1 : 2 * ring;
            for (int c = centreColumn - ring; c <= centreColumn + ring; c += step) {
                if (c < 0 || c >= columns_) continue;
                visit(cells_[static_cast<std::size_t>(r) * columns_ + c]);
            }
        }
    }

    const DrawingMm& drawing_;
    double cell_mm_ = 1.0;
    double originX_mm_ = 0.0, originY_mm_ = 0.0;
    int columns_ = 1, rows_ = 1;
    std::vector<std::vector<PathEnd>> cells_;
};

std::vector<OrderedPath> nearestOrder(const DrawingMm& drawing) {
    const EndGrid grid(drawing, extentOf(drawing));
    std::vector<bool> used(drawing.paths.size(), false);
    std::vector<OrderedPath> order;
    order.reserve(drawing.paths.size());
    PointMm head;
    for (std::size_t n = 0; n < drawing.paths.size(); ++n) {
        const PathEnd next = grid.nearest(head, used);
        used[next.path] = true;
        order.push_back({next.path, next.reversed});
        const PolylineMm& path = drawing.paths[next.path];
        head = next.reversed ? path.front() : path.back();
    }
    return order;
}

DrawingMm inOrder(const DrawingMm& drawing, const std::vector<OrderedPath>& order) {
    DrawingMm ordered;
    ordered.clipped_mm = drawing.clipped_mm;
    ordered.paths.reserve(order.size());
    for (const OrderedPath& placed : order) {
        PolylineMm path = drawing.paths[placed.path];
        if (placed.reversed) std::reverse(path.begin(), path.end());
        ordered.paths.push_back(std::move(path));
        if (placed.path < drawing.layers.size())
            ordered.layers.push_back(drawing.layers[placed.path]);
    }
    return ordered;
}

}  // namespace

DrawingMm orderPaths(DrawingMm drawing, PathOrder order) {
    if (order == PathOrder::Keep || drawing.paths.empty()) return drawing;
    drawing = withoutEmptyPaths(std::move(drawing));
    const std::vector<OrderedPath> nearest = nearestOrder(drawing);
    DrawingMm nearestDrawing = inOrder(drawing, nearest);
    if (order == PathOrder::Nearest) return nearestDrawing;
    DrawingMm shortest =
        inOrder(drawing, shortenedOrder(drawing, nearest, searchBudgetFor(nearest.size())));
    // The search never lengthens its start, but the drawing's own order may be shorter still.
    const double keep_mm = penUpTravelOf(drawing);
    const double nearest_mm = penUpTravelOf(nearestDrawing);
    const double shortest_mm = penUpTravelOf(shortest);
    if (keep_mm <= nearest_mm && keep_mm <= shortest_mm) return drawing;
    return nearest_mm <= shortest_mm ? nearestDrawing : shortest;
}

}  // namespace steptrace::convert
