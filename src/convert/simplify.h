// Fewer vertices, within a tolerance.
#pragma once

#include "convert/geometry.h"

namespace steptrace::convert {

// Each path with the vertices Douglas–Peucker leaves: every vertex dropped lies within
// `tolerance_mm` of the line that replaces it; the first and last are kept.
DrawingMm simplifiedPaths(DrawingMm drawing, double tolerance_mm);

}  // namespace steptrace::convert
