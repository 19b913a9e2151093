// Transform lists, composed left to right.
#include "convert/svg/transformlist.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "convert/svg/numbers.h"

namespace steptrace::convert::svg {

namespace {

// Matches on both the name and the number of arguments; any other pairing gives none, which makes
// parseTransform drop the whole list.
std::optional<Affine> transformOf(std::string_view name, const std::vector<double>& v) {
    const std::size_t n = v.size();
    const auto tangent = [](double degrees) { return std::tan(degrees * std::numbers::pi / 180); };
    if (name == "matrix" && n == 6) return Affine{v[0], v[1], v[2], v[3], v[4], v[5]};
    if (name == "translate" && (n == 1 || n == 2))
        return Affine::translate(v[0], n == 2 ? v[1] : 0);
    if (name == "scale" && (n == 1 || n == 2)) return Affine::scale(v[0], n == 2 ? v[1] : v[0]);
    if (name == "rotate" && n == 1) return Affine::rotate(v[0]);
    // The rightmost factor acts first: the centre (v[1], v[2]) goes to the origin, the turn
    // happens there, and the centre goes back, so it stays fixed.
    if (name == "rotate" && n == 3)
        return Affine::translate(v[1], v[2]) * Affine::rotate(v[0]) *
               Affine::translate(-v[1], -v[2]);
    if (name == "skewX" && n == 1) return Affine{1, 0, tangent(v[0]), 1, 0, 0};
    if (name == "skewY" && n == 1) return Affine{1, tangent(v[0]), 0, 1, 0, 0};
    return std::nullopt;
}

}  // namespace

Affine parseTransform(std::string_view text) {
    Affine result;
    std::string_view rest = text;
    while (true) {
        rest = trimmed(rest);
        while (!rest.empty() && rest.front() == ',') rest = trimmed(rest.substr(1));
        if (rest.empty()) return result;
        const std::size_t open = rest.find('(');
        const std::size_t close = rest.find(')');
        // Requiring the brackets in order also keeps the length close - open - 1 from wrapping
        // around below.
        if (open == std::string_view::npos || close == std::string_view::npos || close < open)
            return {};
        const std::string_view name = trimmed(rest.substr(0, open));
        const std::string_view arguments = rest.substr(open + 1, close - open - 1);
        NumberScanner scanner(arguments);
        std::vector<double> values;
        while (const std::optional<double> value = scanner.number()) {
            values.push_back(*value);
            scanner.skipSeparator();
        }
        // Scanning stopped before the end, so an argument is not a number; the steps already
        // composed are discarded too.
        if (!scanner.atEnd()) return {};
        const std::optional<Affine> step = transformOf(name, values);
        if (!step) return {};
        // Multiplying on the right lets a later function act on the point first: "translate(10)
        // scale(2)" takes x = 3 to 6, then to 16.
        result = result * *step;
        rest = rest.substr(close + 1);
    }
}

}  // namespace steptrace::convert::svg
