// Dropping the paths shorter than a length.
#include "convert/shortpaths.h"

#include <cmath>

namespace steptrace::convert {

namespace {

// Sorts paths by their measured length, the sum of the straight distances between neighbouring
// points, so a path with fewer than two points measures 0.
double lengthOf(const PolylineMm& path) {
    double length_mm = 0.0;
    for (std::size_t i = 1; i < path.size(); ++i) {
        length_mm += std::hypot(path[i].x_mm - path[i - 1].x_mm, path[i].y_mm - path[i - 1].y_mm);
    }
    return length_mm;
}

}  // namespace

DrawingMm withoutShortPaths(DrawingMm drawing, double minLength_mm, bool dropDots) {
    DrawingMm kept;
    kept.clipped_mm = drawing.clipped_mm;
    for (std::size_t p = 0; p < drawing.paths.size(); ++p) {
        const double length_mm = lengthOf(drawing.paths[p]);
        // The exact comparison holds because identical points add exactly 0. The minimum length is
        // not applied to a dot; dropDots alone decides.
        const bool dot = length_mm == 0.0;
        if (dot ? dropDots : length_mm < minLength_mm) continue;
        kept.paths.push_back(std::move(drawing.paths[p]));
        // There may be fewer layers than paths. Each layer moves with its path, so the two lists
        // keep matching indexes after paths are dropped.
        if (p < drawing.layers.size()) kept.layers.push_back(std::move(drawing.layers[p]));
    }
    return kept;
}

}  // namespace steptrace::convert
