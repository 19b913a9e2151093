// Areas and lines on Clipper's integer grid, where the fills are hatched and occluded.
#pragma once

#include <polyclipping/clipper.hpp>

#include "convert/fillarea.h"

namespace steptrace::convert {

inline constexpr double kGridUnitsPerMm = 1e4;

// Throws ConvertError for a value too far away for the grid.
ClipperLib::cInt toGrid(double mm);
ClipperLib::Path toGrid(const PolylineMm& polyline);
PolylineMm fromGrid(const ClipperLib::Path& path);

// The area as polygons that enclose it by the non-zero rule, each point inside one of them
// (outer rings anticlockwise, holes clockwise), whatever its own rule.
ClipperLib::Paths polygonsOf(const FillArea& area);

struct GridBox {
    ClipperLib::cInt left = 0, bottom = 0, right = -1, top = -1;  // empty as made

    bool empty() const { return right < left; }
    bool meets(const GridBox& other) const;
    void add(const ClipperLib::Path& path);
};

GridBox boxOf(const ClipperLib::Paths& paths);

}  // namespace steptrace::convert
