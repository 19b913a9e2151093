// Moving the seam of closed paths to where the pen arrives.
#pragma once

#include "convert/geometry.h"

namespace steptrace::convert {

// Each closed path (its last point its first) made to start and end at the point of its
// outline where the pen's travel from the path before plus the travel to the path after is
// shortest (a new vertex where that is inside a segment). Meant for paths already ordered:
// the pen-up travel never grows.
DrawingMm relooped(DrawingMm drawing);

}  // namespace steptrace::convert
