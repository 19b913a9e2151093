// The `transform` attribute: a list of matrix, translate, scale, rotate, skewX and skewY.
#pragma once

#include <string_view>

#include "convert/svg/svgpath.h"

namespace steptrace::convert::svg {

// The map that `text` describes; the identity for an empty or malformed list, as renderers
// ignore a transform they cannot read.
Affine parseTransform(std::string_view text);

}  // namespace steptrace::convert::svg
