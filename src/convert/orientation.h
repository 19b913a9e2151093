// Turning and mirroring a drawing about its origin, before it is fitted.
#pragma once

#include "convert/geometry.h"

namespace steptrace::convert {

enum class Mirror {
    None,
    X,  // X negated: left for right
    Y,  // Y negated: upside down
};

struct Orientation {
    int quarterTurns = 0;  // counterclockwise, 0..3
    Mirror mirror = Mirror::None;
};

// Every point mirrored, then turned about the origin (the head's start).
DrawingMm oriented(DrawingMm drawing, const Orientation& orientation);

}  // namespace steptrace::convert
