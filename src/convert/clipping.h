// What the converter's cuts with Clipper share: numbers to Clipper's integers and back, and
// open lines cut by closed areas.
#pragma once

#include <optional>
#include <polyclipping/clipper.hpp>
#include <vector>

namespace steptrace::convert {

// `value` on a grid of `unitsPerUnit` integers to each unit, rounded; nothing when it is not a
// number or lies `maxUnits` or more from 0, where Clipper's arithmetic would overflow.
std::optional<ClipperLib::cInt> toUnits(double value, double unitsPerUnit, double maxUnits);

// `path` back from a grid of `unitsPerUnit` integers to each unit, as points {x, y}.
template <typename Point>
std::vector<Point> fromUnits(const ClipperLib::Path& path, double unitsPerUnit) {
    std::vector<Point> points;
    points.reserve(path.size());
    for (const ClipperLib::IntPoint& p : path)
        points.push_back(
            {static_cast<double>(p.X) / unitsPerUnit, static_cast<double>(p.Y) / unitsPerUnit});
    return points;
}

// The pieces of the open `lines` that lie inside `areas` (closed, by the non-zero rule).
ClipperLib::Paths openPiecesInside(const ClipperLib::Paths& lines, const ClipperLib::Paths& areas);

}  // namespace steptrace::convert
