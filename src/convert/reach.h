// How large a drawing may be: the reach of a plot in steps, and the --fit factor.
#pragma once

#include <array>

#include "convert/geometry.h"

namespace steptrace::convert {

// Throws ConvertError when a point of `extent` (mm from the start) lies beyond what a plot can
// reach at `steps_per_mm`: the record table could not hold the travel, and the step arithmetic
// would overflow.
void checkReach(const ExtentMm& extent, double steps_per_mm);

// The factor that makes `extent` fit within fit_mm[0] x fit_mm[1], keeping its aspect ratio.
double fitFactor(const ExtentMm& extent, const std::array<double, 2>& fit_mm);

}  // namespace steptrace::convert
