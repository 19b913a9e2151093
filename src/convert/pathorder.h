// The order in which the paths are drawn.
#pragma once

#include "convert/geometry.h"

namespace steptrace::convert {

// The values are the import dialog's choices, in its order.
enum class PathOrder {
    Keep = 0,  // the drawing's own order
    Nearest,   // greedily the path whose start or end is nearest, reversed when its end is
    // Nearest, then shortened by local search (see shortestorder.h); the shortest of keep,
    // nearest and that.
    Shortest,
};

// The paths in the chosen order, starting from the head's start (0, 0).
DrawingMm orderPaths(DrawingMm drawing, PathOrder order);

}  // namespace steptrace::convert
