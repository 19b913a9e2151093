// Quarter turns and mirrors: exact, since they only swap and negate coordinates.
#include "convert/orientation.h"

#include <utility>

namespace steptrace::convert {

DrawingMm oriented(DrawingMm drawing, const Orientation& orientation) {
    for (PolylineMm& path : drawing.paths) {
        for (PointMm& p : path) {
            if (orientation.mirror == Mirror::X) p.x_mm = -p.x_mm;
            if (orientation.mirror == Mirror::Y) p.y_mm = -p.y_mm;
            for (int turn = 0; turn < orientation.quarterTurns % 4; ++turn) {
                p = {-p.y_mm, p.x_mm};
            }
        }
    }
    return drawing;
}

}  // namespace steptrace::convert
