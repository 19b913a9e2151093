// A filled area: closed rings and the rule that tells which points they enclose.
#pragma once

#include <vector>

#include "convert/geometry.h"

namespace steptrace::convert {

struct FillArea {
    std::vector<PolylineMm> rings;  // each closed back to its first point
    bool evenOdd = false;           // the even-odd rule, else non-zero
};

// The part of `area` within the box from (minX_mm, minY_mm) to (maxX_mm, maxY_mm).
FillArea clippedToBox(const FillArea& area, double minX_mm, double minY_mm, double maxX_mm,
                      double maxY_mm);

}  // namespace steptrace::convert
