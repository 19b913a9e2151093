// Curves to straight pieces within a tolerance.
#pragma once

#include "convert/geometry.h"

namespace steptrace::convert {

// Appends the points after `p0` of a polyline that stays within `tolerance_mm` of the cubic
// Bézier curve p0 p1 p2 p3 (the last point is p3 exactly).
void flattenCubic(PointMm p0, PointMm p1, PointMm p2, PointMm p3, double tolerance_mm,
                  PolylineMm& out);

}  // namespace steptrace::convert
