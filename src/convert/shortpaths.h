// Dropping short paths: paths too short to show.
#pragma once

#include "convert/geometry.h"

namespace steptrace::convert {

// The drawing without its paths shorter than `minLength_mm`. A dot (a path whose points all
// lie on one spot) is drawn on purpose and stays, unless `dropDots`.
DrawingMm withoutShortPaths(DrawingMm drawing, double minLength_mm, bool dropDots);

}  // namespace steptrace::convert
