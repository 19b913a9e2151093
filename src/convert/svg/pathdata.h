// The `d` attribute of <path>: SVG path data as moves, lines and cubic curves.
#pragma once

#include <string_view>

#include "convert/svg/svgpath.h"

namespace steptrace::convert::svg {

// The path that `d` describes, up to its first error (what comes before an error is drawn, as
// renderers draw it). Quadratic curves and arcs become cubic curves.
PathData parsePathData(std::string_view d);

// Appends the elliptical arc from `from` to `to` as cubic curves (a line when a radius is zero).
void appendArc(PathData& path, Vec from, double rx, double ry, double xAxisRotation_deg,
               bool largeArc, bool sweep, Vec to);

}  // namespace steptrace::convert::svg
