// Margins and alignment of the drawn extent within a page or a fit box.
#include "convert/layout.h"

#include <algorithm>

namespace steptrace::convert {

// Shrinks a box by a margin, and shifts a drawing so that its extent sits centred or in a corner
// of a box, without scaling it.
BoxMm insetBy(const BoxMm& box, double margin_mm) {
    return {box.x_mm + margin_mm, box.y_mm + margin_mm, std::max(0.0, box.width_mm - 2 * margin_mm),
            std::max(0.0, box.height_mm - 2 * margin_mm)};
}

DrawingMm alignedIn(DrawingMm drawing, const BoxMm& area, Align align) {
    const ExtentMm extent = extentOf(drawing);
    if (extent.empty) return drawing;
    const double spareX_mm = area.width_mm - extent.width_mm();
    const double spareY_mm = area.height_mm - extent.height_mm();
    const bool left = align == Align::BottomLeft || align == Align::TopLeft;
    const bool bottom = align == Align::BottomLeft || align == Align::BottomRight;
    // An extent from 20 to 60 in an area 100 wide starting at 10 has 60 to spare: centred, it
    // moves by 10 + 30 - 20 = 20 and spans 40 to 80.
    const double x_mm = align == Align::Centre ? spareX_mm / 2 : (left ? 0.0 : spareX_mm);
    const double y_mm = align == Align::Centre ? spareY_mm / 2 : (bottom ? 0.0 : spareY_mm);
    return moved(std::move(drawing), area.x_mm + x_mm - extent.minX_mm,
                 area.y_mm + y_mm - extent.minY_mm);
}

}  // namespace steptrace::convert
