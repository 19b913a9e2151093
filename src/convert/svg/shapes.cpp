// Shapes to paths.
#include "convert/svg/shapes.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>

#include "convert/svg/numbers.h"
#include "convert/svg/pathdata.h"

namespace steptrace::convert::svg {

namespace {

// How far a cubic curve's control point lies along the tangent for a quarter of an ellipse.
constexpr double kKappa = 0.5522847498307936;

// Whether the attribute `name` of an element named `element` is a geometry property, whose
// "inherit" takes the parent's value of that property.
bool isGeometryProperty(std::string_view name, std::string_view element) {
    // Linear search is enough for lists this short; the name must match exactly, case included.
    const auto among = [&](std::initializer_list<std::string_view> names) {
        return std::find(names.begin(), names.end(), element) != names.end();
    };
    if (name == "x" || name == "y" || name == "width" || name == "height")
        return among({"rect", "svg", "symbol", "use", "image", "foreignObject"});
    if (name == "cx" || name == "cy") return among({"circle", "ellipse"});
    if (name == "r") return among({"circle"});
    if (name == "rx" || name == "ry") return among({"rect", "ellipse"});
    return false;
}

// Gives nothing for a missing or empty attribute, so callers can tell "not given" from a given 0:
// rectPath() needs that for its radii, while positions fall back to 0.
std::optional<double> length(const Element& element, const char* name, LengthAxis axis,
                             const LengthContext& lengths) {
    // "inherit" takes the parent's value of the property: its attribute where the attribute is
    // that property, else the initial value (none). On an attribute that is no property it is
    // no value at all.
    std::string_view text = element.attribute(name);
    // Each turn moves one element up and reads the same attribute there, so a chain of "inherit"
    // is followed to the first real value. A rect with width="inherit" in an svg of width="100"
    // reads "100"; in a g it reads nothing, as g is not in the list. The root has no parent, which
    // empties the text and ends the loop.
    for (const Element* at = &element; text == "inherit"; at = at->parent) {
        const bool inherits = at->parent != nullptr && isGeometryProperty(name, at->name) &&
                              isGeometryProperty(name, at->parent->name);
        text = inherits ? at->parent->attribute(name) : std::string_view();
    }
    if (text.empty()) return std::nullopt;
    return parseLength(text, axis, lengths);
}

// A quarter of an ellipse about (cx, cy) from angle `from` (0: +X, 1: +Y, ...) to the next.
void appendQuarter(PathData& path, double cx, double cy, double rx, double ry, int from) {
    // The first axis is repeated at the end so that `from + 1` stays in range for `from` = 3;
    // `from` must lie in 0 to 3.
    static constexpr std::array<Vec, 5> kAxes = {{{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 0}}};
    const Vec a = kAxes[from], b = kAxes[from + 1];
    // The curve starts at the path's current point, which must already be the ellipse's point at
    // angle `from`. About (0, 0) with both radii 10 and `from` 0, it leaves (10, 0) with control
    // points (10, 5.52) and (5.52, 10) and ends at (0, 10).
    path.push_back({PathOp::Cubic,
                    {{cx + rx * (a.x + kKappa * b.x), cy + ry * (a.y + kKappa * b.y)},
                     {cx + rx * (b.x + kKappa * a.x), cy + ry * (b.y + kKappa * a.y)},
                     {cx + rx * b.x, cy + ry * b.y}}});
}

PathData ellipsePath(double cx, double cy, double rx, double ry) {
    // The start is the point at angle 0, where quarter 0 begins and quarter 3 ends, so the close
    // adds no visible edge.
    PathData path{{PathOp::Move, {{cx + rx, cy}}}};
    for (int quarter = 0; quarter < 4; ++quarter) appendQuarter(path, cx, cy, rx, ry, quarter);
    path.push_back({PathOp::Close, {}});
    return path;
}

PathData rectPath(const Element& element, const LengthContext& lengths) {
    const double x = length(element, "x", LengthAxis::X, lengths).value_or(0);
    const double y = length(element, "y", LengthAxis::Y, lengths).value_or(0);
    const double width = length(element, "width", LengthAxis::X, lengths).value_or(0);
    const double height = length(element, "height", LengthAxis::Y, lengths).value_or(0);
    // Written as negated comparisons so that a NaN size is turned away too, as are missing ones,
    // which became 0.
    if (!(width > 0) || !(height > 0)) return {};
    std::optional<double> rx = length(element, "rx", LengthAxis::X, lengths);
    std::optional<double> ry = length(element, "ry", LengthAxis::Y, lengths);
    // A negative radius counts as not given, so it can take the other's value below.
    if (rx && *rx < 0) rx.reset();
    if (ry && *ry < 0) ry.reset();
    // With one radius given, both end up equal; with neither, both stay unset and the corners are
    // square.
    if (!rx) rx = ry;
    if (!ry) ry = rx;
    // Clamped only after the copying, each against its own side: rx="5" alone on a 20 by 6 rect
    // gives corners of 5 by 3. At half a side, the straight edge between two corners shrinks to no
    // length.
    const double cornerX = std::min(rx.value_or(0), width / 2);
    const double cornerY = std::min(ry.value_or(0), height / 2);
    // A radius of zero in either direction leaves no curve to draw, so the plain rectangle is
    // used.
    if (cornerX <= 0 || cornerY <= 0) {
        return {{PathOp::Move, {{x, y}}},
                {PathOp::Line, {{x + width, y}}},
                {PathOp::Line, {{x + width, y + height}}},
                {PathOp::Line, {{x, y + height}}},
                {PathOp::Close, {}}};
    }
    // Starts on the top edge just past the top-left corner and goes round by the right side. Each
    // line ends exactly where the next quarter begins, which appendQuarter() relies on; hence the
    // quarters come in the order 3, 0, 1, 2.
    PathData path{{PathOp::Move, {{x + cornerX, y}}}, {PathOp::Line, {{x + width - cornerX, y}}}};
    appendQuarter(path, x + width - cornerX, y + cornerY, cornerX, cornerY, 3);
    path.push_back({PathOp::Line, {{x + width, y + height - cornerY}}});
    appendQuarter(path, x + width - cornerX, y + height - cornerY, cornerX, cornerY, 0);
    path.push_back({PathOp::Line, {{x + cornerX, y + height}}});
    appendQuarter(path, x + cornerX, y + height - cornerY, cornerX, cornerY, 1);
    path.push_back({PathOp::Line, {{x, y + cornerY}}});
    appendQuarter(path, x + cornerX, y + cornerY, cornerX, cornerY, 2);
    path.push_back({PathOp::Close, {}});
    return path;
}

PathData pointsPath(const Element& element, bool closed) {
    const std::vector<double> numbers = numberList(element.attribute("points"));
    // Fewer than four numbers make fewer than two points, and so no line.
    if (numbers.size() < 4) return {};
    PathData path{{PathOp::Move, {{numbers[0], numbers[1]}}}};
    // Takes whole pairs only: of five numbers the last is ignored and two points remain.
    for (std::size_t i = 2; i + 1 < numbers.size(); i += 2)
        path.push_back({PathOp::Line, {{numbers[i], numbers[i + 1]}}});
    if (closed) path.push_back({PathOp::Close, {}});
    return path;
}

}  // namespace

bool isShape(const Element& element) {
    // Keep these names in step with the branches of shapePath(), which gives an empty path for a
    // name it does not handle.
    static constexpr std::string_view kShapes[] = {"path", "rect",     "circle", "ellipse",
                                                   "line", "polyline", "polygon"};
    return std::find(std::begin(kShapes), std::end(kShapes), element.name) != std::end(kShapes);
}

PathData shapePath(const Element& element, const LengthContext& lengths) {
    const std::string& name = element.name;
    if (name == "path") return parsePathData(element.attribute("d"));
    if (name == "rect") return rectPath(element, lengths);
    if (name == "circle" || name == "ellipse") {
        const double cx = length(element, "cx", LengthAxis::X, lengths).value_or(0);
        const double cy = length(element, "cy", LengthAxis::Y, lengths).value_or(0);
        std::optional<double> rx, ry;
        if (name == "circle") {
            // One radius serves both directions; without "r" both stay unset and nothing is drawn.
            rx = ry = length(element, "r", LengthAxis::Other, lengths);
        } else {
            rx = length(element, "rx", LengthAxis::X, lengths);
            ry = length(element, "ry", LengthAxis::Y, lengths);
            // The order matters: rx is settled first, then ry may copy it. With rx -1 and ry 4
            // both become 4; with both negative they stay negative and the check below draws
            // nothing.
            if (!rx || *rx < 0) rx = ry;  // "auto"
            if (!ry || *ry < 0) ry = rx;
        }
        if (!rx || !ry || !(*rx > 0) || !(*ry > 0)) return {};
        return ellipsePath(cx, cy, *rx, *ry);
    }
    // Missing coordinates are 0, and a line of no length is still returned as a move and a line.
    if (name == "line") {
        return {{PathOp::Move,
                 {{length(element, "x1", LengthAxis::X, lengths).value_or(0),
                   length(element, "y1", LengthAxis::Y, lengths).value_or(0)}}},
                {PathOp::Line,
                 {{length(element, "x2", LengthAxis::X, lengths).value_or(0),
                   length(element, "y2", LengthAxis::Y, lengths).value_or(0)}}}};
    }
    if (name == "polyline") return pointsPath(element, false);
    if (name == "polygon") return pointsPath(element, true);
    return {};
}

}  // namespace steptrace::convert::svg
