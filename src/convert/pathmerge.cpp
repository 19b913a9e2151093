// Joining paths whose ends nearly meet, over a hash grid of path ends one tolerance wide.
#include "convert/pathmerge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace steptrace::convert {

namespace {

struct PathEnd {
    std::size_t path;
    bool last;  // the path's last point, rather than its first
};

// Finds path ends near a point by looking them up in square cells. It keeps a reference to the
// drawing, which must outlive it unchanged, and calls front() and back() on each path, so none may
// be empty.
class EndHash {
public:
    EndHash(const DrawingMm& drawing, double cell_mm) : drawing_(drawing), cell_mm_(cell_mm) {
        for (std::size_t p = 0; p < drawing.paths.size(); ++p) {
            cells_[keyOf(drawing.paths[p].front())].push_back({p, false});
            cells_[keyOf(drawing.paths[p].back())].push_back({p, true});
        }
    }

    // The end of a path not `used` and of `layer` nearest to `point`, within the tolerance.
    std::optional<PathEnd> nearest(PointMm point, const std::vector<bool>& used,
                                   const std::string& layer) const {
        std::optional<PathEnd> best;
        double best_mm = cell_mm_;
        const auto [column, row] = cellOf(point);
        // A cell is as wide as the tolerance, so the point's cell and its eight neighbours hold
        // every end in reach: with 0.5, a point at x = 0.9 lies in column 1 and reaches 0.4 to
        // 1.4, columns 0 to 2.
        for (std::int64_t dc = -1; dc <= 1; ++dc) {
            for (std::int64_t dr = -1; dr <= 1; ++dr) {
                const auto cell = cells_.find(key(column + dc, row + dr));
                if (cell == cells_.end()) continue;
                for (const PathEnd& end : cell->second) {
                    if (used[end.path] || layerOf(end.path) != layer) continue;
                    const PolylineMm& path = drawing_.paths[end.path];
                    const PointMm at = end.last ? path.back() : path.front();
                    const double d_mm = std::hypot(at.x_mm - point.x_mm, at.y_mm - point.y_mm);
                    // An end exactly one tolerance away still counts. At equal distance the path
                    // that comes first in the drawing wins, whichever cell is visited first.
                    if (d_mm <= best_mm && (!best || d_mm < best_mm || end.path < best->path)) {
                        best_mm = d_mm;
                        best = end;
                    }
                }
            }
        }
        return best;
    }

    // Paths without a layer share one empty name, so they can join each other; being static, it
    // can be returned by reference.
    const std::string& layerOf(std::size_t path) const {
        static const std::string none;
        return path < drawing_.layers.size() ? drawing_.layers[path] : none;
    }

private:
    std::pair<std::int64_t, std::int64_t> cellOf(PointMm point) const {
        // Rounding down keeps cells equally wide across zero: -0.1 / 0.5 falls in column -1, not
        // 0.
        return {static_cast<std::int64_t>(std::floor(point.x_mm / cell_mm_)),
                static_cast<std::int64_t>(std::floor(point.y_mm / cell_mm_))};
    }
    static std::uint64_t key(std::int64_t column, std::int64_t row) {
        // Two cells may get the same key; that only adds candidates, as nearest() measures the
        // real distance.
        return static_cast<std::uint64_t>(column) * 0x9E3779B97F4A7C15ULL ^
               static_cast<std::uint64_t>(row);
    }
    std::uint64_t keyOf(PointMm point) const {
        const auto [column, row] = cellOf(point);
        return key(column, row);
    }

    const DrawingMm& drawing_;
    double cell_mm_;
    std::unordered_map<std::uint64_t, std::vector<PathEnd>> cells_;
};

// `path` added after `chain`'s last point; a point repeated at the join is kept once.
void append(PolylineMm& chain, PolylineMm path) {
    const PointMm& last = chain.back();
    // Worked out before the insert, which may move the chain's storage and leave `last` dangling.
    const bool same = path.front().x_mm == last.x_mm && path.front().y_mm == last.y_mm;
    chain.insert(chain.end(), path.begin() + (same ? 1 : 0), path.end());
}

}  // namespace

DrawingMm mergedPaths(DrawingMm drawing, double tolerance_mm) {
    drawing = withoutEmptyPaths(std::move(drawing));
    // Written as a negation so that NaN returns here too; the tolerance is the cell size that
    // coordinates are divided by.
    if (drawing.paths.empty() || !(tolerance_mm > 0.0)) return drawing;
    const EndHash ends(drawing, tolerance_mm);
    std::vector<bool> used(drawing.paths.size(), false);
    DrawingMm merged;
    merged.clipped_mm = drawing.clipped_mm;
    for (std::size_t p = 0; p < drawing.paths.size(); ++p) {
        if (used[p]) continue;
        // Marked before growing, so that the search cannot offer the chain its own first path.
        used[p] = true;
        const std::string& layer = ends.layerOf(p);
        PolylineMm chain = drawing.paths[p];
        // Grown at its end, then turned round and grown at its start, then turned back.
        for (int side = 0; side < 2; ++side) {
            while (const std::optional<PathEnd> next = ends.nearest(chain.back(), used, layer)) {
                used[next->path] = true;
                PolylineMm path = drawing.paths[next->path];
                // With a tolerance of 0.5, a chain ending at (10, 0) meets a path from (20, 0) to
                // (10.2, 0) at its last point; reversed, it carries the chain on from 10.2 to 20.
                if (next->last) std::reverse(path.begin(), path.end());
                append(chain, std::move(path));
            }
            std::reverse(chain.begin(), chain.end());
        }
        merged.paths.push_back(std::move(chain));
        if (p < drawing.layers.size()) merged.layers.push_back(layer);
    }
    return merged;
}

}  // namespace steptrace::convert
