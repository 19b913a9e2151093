// Hatching a filled area with parallel lines, joined back and forth where the pen may stay down.
#pragma once

#include <cstddef>
#include <vector>

#include "convert/fillarea.h"

namespace steptrace::convert {

// The hatch lines of `area`: parallel lines `spacing_mm` apart at `angle_deg` anticlockwise
// from the X axis, placed half a spacing off a grid through the origin (so that the hatch of
// neighbouring areas lines up), cut to the area by its rule. A line is joined to one next to it
// into a single zig-zag path where the piece between them lies inside the area. The points are
// spent from `budget`; throws ConvertError when it runs out.
std::vector<PolylineMm> hatchLines(const FillArea& area, double spacing_mm, double angle_deg,
                                   std::size_t& budget);

}  // namespace steptrace::convert
