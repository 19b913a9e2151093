// CSS colours as SVG paints use them: names, #hex, rgb()/rgba(), hsl()/hsla(), transparent.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace steptrace::convert::svg {

struct Colour {
    int red = 0, green = 0, blue = 0;
    double alpha = 1.0;

    std::string hex() const;  // "#rrggbb"
};

// The colour `text` names; none for anything else (including "currentColor", which the style
// resolves).
std::optional<Colour> parseColour(std::string_view text);

}  // namespace steptrace::convert::svg
