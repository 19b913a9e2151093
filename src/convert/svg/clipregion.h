// Clipping regions: the union of closed shapes, each by its fill rule, and the open and closed
// lines cut to it (Clipper's polygon and open-path clipping).
#pragma once

#include <vector>

#include "convert/svg/svgpath.h"

namespace steptrace::convert::svg {

struct ClipShape {
    PathData path;  // in the drawing's page coordinates
    bool evenOdd = false;
};

// What is drawn inside any of its shapes shows; a region of no shapes hides everything.
struct ClipRegion {
    std::vector<ClipShape> shapes;
};

// The parts of `polylines` inside `region` (flattened within `tolerance`); a closed polyline
// is cut as the open line around it, a single point stays when inside.
std::vector<Polyline> clippedTo(const std::vector<Polyline>& polylines, const ClipRegion& region,
                                double tolerance, std::size_t& budget);

// The edge of the area `outlines` fill (by the even-odd rule, else non-zero) within `region`:
// what shows of a clipped fill, as closed polylines.
std::vector<Polyline> filledWithin(const std::vector<Polyline>& outlines, bool evenOdd,
                                   const ClipRegion& region, double tolerance, std::size_t& budget);

}  // namespace steptrace::convert::svg
