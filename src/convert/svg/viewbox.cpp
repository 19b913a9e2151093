// viewBox and preserveAspectRatio.
#include "convert/svg/viewbox.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "convert/svg/numbers.h"

namespace steptrace::convert::svg {

std::optional<ViewBox> parseViewBox(std::string_view text) {
    const std::vector<double> v = numberList(text);
    // viewBoxMap divides by the width and height, so neither may be zero.
    if (v.size() != 4 || v[2] <= 0 || v[3] <= 0) return std::nullopt;
    return ViewBox{v[0], v[1], v[2], v[3]};
}

Affine viewBoxMap(const ViewBox& box, double width, double height,
                  std::string_view preserveAspectRatio) {
    std::istringstream words{std::string(preserveAspectRatio)};
    std::string align, meetOrSlice;
    words >> align;
    if (align == "defer") words >> align;
    words >> meetOrSlice;
    double scaleX = width / box.width, scaleY = height / box.height;
    // Each axis is stretched by its own factor, so the box fills the viewport exactly and
    // meetOrSlice has no effect.
    if (align == "none") return Affine::scale(scaleX, scaleY) * Affine::translate(-box.x, -box.y);
    double alignX = 0.5, alignY = 0.5;
    // Eight characters as in "xMinYMax", which keeps both substr calls in range; any other word
    // leaves the box centred.
    if (align.size() == 8 && align[0] == 'x' && align[4] == 'Y') {
        const auto part = [](std::string_view name) {
            return name == "Min" ? 0.0 : name == "Max" ? 1.0 : 0.5;
        };
        alignX = part(std::string_view(align).substr(1, 3));
        alignY = part(std::string_view(align).substr(5, 3));
    }
    // The smaller factor keeps the whole box visible; the larger one covers the viewport and lets
    // the box overhang it.
    const double scale =
        meetOrSlice == "slice" ? std::max(scaleX, scaleY) : std::min(scaleX, scaleY);
    // The space left over is shared out by alignment: a 100 x 50 box in 200 x 200 has scale 2 and,
    // centred, offsets 0 and 50. With slice the scale is 4 and offsetX is -100.
    const double offsetX = (width - box.width * scale) * alignX;
    const double offsetY = (height - box.height * scale) * alignY;
    return Affine::translate(offsetX, offsetY) * Affine::scale(scale, scale) *
           Affine::translate(-box.x, -box.y);
}

}  // namespace steptrace::convert::svg
