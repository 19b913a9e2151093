// Units of length at CSS's 96 px per inch.
#include "convert/svg/lengths.h"

#include <cmath>
#include <utility>

#include "convert/svg/numbers.h"

namespace steptrace::convert::svg {

std::optional<double> parseLength(std::string_view text, LengthAxis axis,
                                  const LengthContext& context) {
    NumberScanner scanner(text);
    const std::optional<double> value = scanner.number();
    if (!value) return std::nullopt;
    const std::string_view unit = trimmed(scanner.rest());
    if (unit.empty() || unit == "px") return *value;
    if (unit == "%") {
        switch (axis) {
            case LengthAxis::X:
                return *value / 100 * context.viewportWidth;
            case LengthAxis::Y:
                return *value / 100 * context.viewportHeight;
            case LengthAxis::Other:
                return *value / 100 *
                       std::sqrt((context.viewportWidth * context.viewportWidth +
                                  context.viewportHeight * context.viewportHeight) /
                                 2);
        }
    }
    static const std::pair<std::string_view, double> kUnits[] = {
        {"mm", kPxPerMm}, {"cm", 10 * kPxPerMm}, {"in", 96.0}, {"pt", 96.0 / 72.0},
        {"pc", 16.0},     {"em", 0.0},           {"ex", 0.0}};
    for (const auto& [name, px] : kUnits) {
        if (unit != name) continue;
        if (name == "em") return *value * context.fontSize;
        if (name == "ex") return *value * context.fontSize / 2;
        return *value * px;
    }
    return std::nullopt;
}

std::optional<double> parseNumberOrPercent(std::string_view text) {
    NumberScanner scanner(text);
    const std::optional<double> value = scanner.number();
    if (!value) return std::nullopt;
    const std::string_view rest = trimmed(scanner.rest());
    if (rest.empty()) return *value;
    if (rest == "%") return *value / 100;
    return std::nullopt;
}

}  // namespace steptrace::convert::svg
