// Joining paths whose ends nearly meet.
#pragma once

#include "convert/geometry.h"

namespace steptrace::convert {

// Each path extended, at its end and then at its start, by the unused path of the same layer
// whose nearer end lies nearest within `tolerance_mm` (reversed when that is its last point),
// until none is left. The gap at a join, if any, is drawn. The joined path takes the place of
// its first path.
DrawingMm mergedPaths(DrawingMm drawing, double tolerance_mm);

}  // namespace steptrace::convert
