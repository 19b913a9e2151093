// The page is the paper: lines beyond it are cut off, as a renderer cuts them at its viewport.
#pragma once

#include "convert/geometry.h"

namespace steptrace::convert {

// Cuts every polyline of `drawing` to the page 0..width_mm x 0..height_mm (the start at its
// lower-left corner); lines on the page's edge stay. Adds the length cut off to
// `drawing.clipped_mm`. Throws ConvertError for a point so far away that it cannot be cut.
DrawingMm clippedToPage(DrawingMm drawing, double width_mm, double height_mm);

}  // namespace steptrace::convert
