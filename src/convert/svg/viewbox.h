// Viewports: a viewBox fitted into a width and height by preserveAspectRatio.
#pragma once

#include <optional>
#include <string_view>

#include "convert/svg/svgpath.h"

namespace steptrace::convert::svg {

struct ViewBox {
    double x = 0, y = 0, width = 0, height = 0;
};

// "min-x min-y width height" with a positive width and height; none otherwise.
std::optional<ViewBox> parseViewBox(std::string_view text);

// The map from the viewBox's coordinates to a viewport of `width` x `height` at the origin, as
// `preserveAspectRatio` asks ("xMidYMid meet" when empty or unreadable).
Affine viewBoxMap(const ViewBox& box, double width, double height,
                  std::string_view preserveAspectRatio);

}  // namespace steptrace::convert::svg
