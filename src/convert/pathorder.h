// The order in which the paths are drawn.
#pragma once

#include "convert/geometry.h"

namespace steptrace::convert {

enum class PathOrder {
    Keep,     // the drawing's own order
    Nearest,  // greedily the path whose start or end is nearest, reversed when its end is
};

// The paths in the chosen order, starting from the head's start (0, 0).
DrawingMm orderPaths(DrawingMm drawing, PathOrder order);

}  // namespace steptrace::convert
