// Repeating each path in place.
#include "convert/multipass.h"

#include <algorithm>

namespace steptrace::convert {

namespace {

bool closed(const PolylineMm& path) {
    return path.size() > 2 && path.front().x_mm == path.back().x_mm &&
           path.front().y_mm == path.back().y_mm;
}

PolylineMm repeated(const PolylineMm& path, int passes) {
    if (path.size() < 2) return path;
    PolylineMm drawn = path;
    PolylineMm pass = path;
    for (int n = 1; n < passes; ++n) {
        if (!closed(path)) std::reverse(pass.begin(), pass.end());
        // The pass starts where the last ended: its first point is not repeated.
        drawn.insert(drawn.end(), pass.begin() + 1, pass.end());
    }
    return drawn;
}

}  // namespace

DrawingMm multipassed(DrawingMm drawing, int passes) {
    if (passes <= 1) return drawing;
    for (PolylineMm& path : drawing.paths) path = repeated(path, passes);
    return drawing;
}

}  // namespace steptrace::convert
