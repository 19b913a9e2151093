// The basic shapes as paths, by SVG 2's rules: negative or zero sizes draw nothing, rect's and
// ellipse's radii "auto" take each other's value, and rect's corners are clamped.
#pragma once

#include "convert/svg/document.h"
#include "convert/svg/lengths.h"
#include "convert/svg/svgpath.h"

namespace steptrace::convert::svg {

// The path of a <path>, <rect>, <circle>, <ellipse>, <line>, <polyline> or <polygon>; empty for
// any other element and for a shape that draws nothing.
PathData shapePath(const Element& element, const LengthContext& lengths);

bool isShape(const Element& element);

}  // namespace steptrace::convert::svg
