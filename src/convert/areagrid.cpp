// Clipper's integer grid: conversion both ways, the normal form of an area, an area cut to a box.
#include "convert/areagrid.h"

#include <algorithm>

#include "convert/clipping.h"
#include "convert/converterror.h"
#include "text/messages.h"

namespace steptrace::convert {

namespace {

// Clipper's products of coordinates stay within 128 bits well below its own range limit.
constexpr double kMaxGridUnits = 1e15;

}  // namespace

// At 10000 units to the millimetre, 12.34567 mm becomes 123457. A value that is not a number, or
// that rounds to 1e15 units or more either way, ends in the exception, so a path is converted
// whole or not at all.
ClipperLib::cInt toGrid(double mm) {
    if (const std::optional<ClipperLib::cInt> units = toUnits(mm, kGridUnitsPerMm, kMaxGridUnits))
        return *units;
    throw ConvertError(messages::drawingTooFarToClip());
}

ClipperLib::Path toGrid(const PolylineMm& polyline) {
    ClipperLib::Path path;
    path.reserve(polyline.size());
    for (const PointMm& p : polyline) path.push_back({toGrid(p.x_mm), toGrid(p.y_mm)});
    return path;
}

PolylineMm fromGrid(const ClipperLib::Path& path) {
    return fromUnits<PointMm>(path, kGridUnitsPerMm);
}

ClipperLib::Paths polygonsOf(const FillArea& area) {
    ClipperLib::Paths rings;
    for (const PolylineMm& ring : area.rings) {
        // Fewer than three points enclose nothing. Such a ring is skipped before conversion, so a
        // far-off point in it cannot throw.
        if (ring.size() >= 3) rings.push_back(toGrid(ring));
    }
    // Rewrites the rings in place under the area's own rule, which is the one place that rule is
    // applied; later cuts can then use non-zero for either kind of area.
    ClipperLib::SimplifyPolygons(rings,
                                 area.evenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero);
    return rings;
}

FillArea clippedToBox(const FillArea& area, double minX_mm, double minY_mm, double maxX_mm,
                      double maxY_mm) {
    const ClipperLib::cInt left = toGrid(minX_mm), bottom = toGrid(minY_mm);
    const ClipperLib::cInt right = toGrid(maxX_mm), top = toGrid(maxY_mm);
    ClipperLib::Clipper clipper;
    clipper.AddPaths(polygonsOf(area), ClipperLib::ptSubject, true);
    clipper.AddPath({{left, bottom}, {right, bottom}, {right, top}, {left, top}},
                    ClipperLib::ptClip, true);
    ClipperLib::Paths within;
    clipper.Execute(ClipperLib::ctIntersection, within, ClipperLib::pftNonZero,
                    ClipperLib::pftNonZero);
    // Its evenOdd stays false even for an even-odd area, because the rings from Clipper already
    // enclose by the non-zero rule.
    FillArea clipped;
    for (const ClipperLib::Path& ring : within) {
        clipped.rings.push_back(fromGrid(ring));
        // Clipper leaves the closing edge implicit, while a FillArea ring ends on its first point
        // again.
        clipped.rings.back().push_back(clipped.rings.back().front());
    }
    return clipped;
}

bool GridBox::meets(const GridBox& other) const {
    // Boxes that only share an edge do meet. The empty tests are needed: the bounds 0 to -1 of a
    // box as made would pass the comparisons against one from -5 to 5.
    return !empty() && !other.empty() && left <= other.right && other.left <= right &&
           bottom <= other.top && other.bottom <= top;
}

void GridBox::add(const ClipperLib::Path& path) {
    for (const ClipperLib::IntPoint& p : path) {
        // The first point replaces the made-up bounds; otherwise a lone point at 50 would give a
        // box reaching back to 0.
        if (empty()) {
            left = right = p.X;
            bottom = top = p.Y;
        }
        left = std::min(left, p.X);
        right = std::max(right, p.X);
        bottom = std::min(bottom, p.Y);
        top = std::max(top, p.Y);
    }
}

GridBox boxOf(const ClipperLib::Paths& paths) {
    GridBox box;
    for (const ClipperLib::Path& path : paths) box.add(path);
    return box;
}

}  // namespace steptrace::convert
