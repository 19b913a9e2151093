// What an element is drawn in: its map to the page, its computed style, the viewport its
// percentages refer to, the clips around it, and its layer.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/svg/clipregion.h"
#include "convert/svg/document.h"
#include "convert/svg/lengths.h"
#include "convert/svg/svgpath.h"

namespace steptrace::convert::svg {

using Style = std::map<std::string, std::string, std::less<>>;

inline constexpr double kDefaultFontSize = 12.0;

struct Context {
    Affine ctm;  // user units to page millimetres
    Style style;
    LengthContext lengths;
    std::vector<std::shared_ptr<const ClipRegion>> clips;
    std::string layer;
    const Element* refusedBy = nullptr;  // a mask or filter above: painting is refused
    std::string refusedAs;
    bool inMarker = false;
};

inline std::string_view property(const Style& style, std::string_view name,
                                 std::string_view fallback) {
    const auto found = style.find(name);
    return found == style.end() ? fallback : std::string_view(found->second);
}

inline double number(std::string_view text, double fallback) {
    const std::optional<double> value = parseNumberOrPercent(text);
    return value ? *value : fallback;
}

inline bool visible(const Style& style) {
    const std::string_view visibility = property(style, "visibility", "visible");
    return visibility != "hidden" && visibility != "collapse";
}

}  // namespace steptrace::convert::svg
