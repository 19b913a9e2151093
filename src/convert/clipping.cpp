// What the converter's cuts with Clipper share.
#include "convert/clipping.h"

#include <cmath>

namespace steptrace::convert {

std::optional<ClipperLib::cInt> toUnits(double value, double unitsPerUnit, double maxUnits) {
    const double units = std::round(value * unitsPerUnit);
    // Written as a negated "less than" so that a NaN, which fails every comparison, is refused too
    // and does not reach the integer cast.
    if (!(std::abs(units) < maxUnits)) return std::nullopt;
    return static_cast<ClipperLib::cInt>(units);
}

ClipperLib::Paths openPiecesInside(const ClipperLib::Paths& lines, const ClipperLib::Paths& areas) {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(lines, ClipperLib::ptSubject, false);
    clipper.AddPaths(areas, ClipperLib::ptClip, true);
    // Clipper returns open paths through a PolyTree only; asking for plain Paths with open
    // subjects throws.
    ClipperLib::PolyTree tree;
    clipper.Execute(ClipperLib::ctIntersection, tree, ClipperLib::pftNonZero,
                    ClipperLib::pftNonZero);
    ClipperLib::Paths pieces;
    ClipperLib::OpenPathsFromPolyTree(tree, pieces);
    return pieces;
}

}  // namespace steptrace::convert
