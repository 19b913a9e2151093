// Laying a drawing out on a page: margins and alignment.
#pragma once

#include "convert/geometry.h"

namespace steptrace::convert {

// Where the drawn extent goes within its area (in the import dialog's order).
enum class Align { Centre, BottomLeft, BottomRight, TopLeft, TopRight };

// A rectangle from the start, Y up.
struct BoxMm {
    double x_mm = 0.0, y_mm = 0.0, width_mm = 0.0, height_mm = 0.0;
};

// `box` less `margin_mm` on every side; empty (0 wide or high) where the margins meet.
BoxMm insetBy(const BoxMm& box, double margin_mm);

// `drawing` moved so that its drawn extent lies in `area` as `align` says (centred, or in a
// corner). A drawing larger than the area overlaps it evenly (centred) or from that corner.
DrawingMm alignedIn(DrawingMm drawing, const BoxMm& area, Align align);

}  // namespace steptrace::convert
