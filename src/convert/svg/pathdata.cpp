// SVG path data, read command by command.
#include "convert/svg/pathdata.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <optional>

#include "convert/svg/numbers.h"

namespace steptrace::convert::svg {

void appendArc(PathData& path, Vec from, double rx, double ry, double xAxisRotation_deg,
               bool largeArc, bool sweep, Vec to) {
    if (from.x == to.x && from.y == to.y) return;
    rx = std::abs(rx);
    ry = std::abs(ry);
    if (rx == 0.0 || ry == 0.0) {
        path.push_back({PathOp::Line, {to}});
        return;
    }
    // The centre parameterisation of the arc (SVG's implementation notes, F.6.5).
    const double phi = xAxisRotation_deg * std::numbers::pi / 180.0;
    const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    const double dx2 = (from.x - to.x) / 2, dy2 = (from.y - to.y) / 2;
    const double x1 = cosPhi * dx2 + sinPhi * dy2;
    const double y1 = -sinPhi * dx2 + cosPhi * dy2;
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double numerator = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double denominator = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    double factor = std::sqrt(std::max(0.0, numerator / denominator));
    if (largeArc == sweep) factor = -factor;
    const double cx1 = factor * rx * y1 / ry;
    const double cy1 = -factor * ry * x1 / rx;
    const double cx = cosPhi * cx1 - sinPhi * cy1 + (from.x + to.x) / 2;
    const double cy = sinPhi * cx1 + cosPhi * cy1 + (from.y + to.y) / 2;
    const auto angle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double theta1 = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
    double delta = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;
    if (sweep && delta < 0) delta += 2 * std::numbers::pi;
    // Pieces of at most a quarter turn, each a cubic curve.
    const int pieces =
        std::max(1, static_cast<int>(std::ceil(std::abs(delta) / (std::numbers::pi / 2) - 1e-9)));
    const double step = delta / pieces;
    const double handle = 4.0 / 3.0 * std::tan(step / 4);
    const auto onEllipse = [&](double t, double radiusScale, double along) {
        const double ex = rx * (std::cos(t) - radiusScale * along * std::sin(t));
        const double ey = ry * (std::sin(t) + radiusScale * along * std::cos(t));
        return Vec{cx + cosPhi * ex - sinPhi * ey, cy + sinPhi * ex + cosPhi * ey};
    };
    for (int i = 0; i < pieces; ++i) {
        const double t0 = theta1 + step * i, t1 = t0 + step;
        PathCommand cubic{
            PathOp::Cubic,
            {onEllipse(t0, 1, handle), onEllipse(t1, 1, -handle), onEllipse(t1, 0, 0)}};
        if (i == pieces - 1) cubic.p[2] = to;
        path.push_back(cubic);
    }
}

PathData parsePathData(std::string_view d) {
    PathData path;
    NumberScanner scanner(d);
    Vec current, subpathStart, lastControl;
    char previous = '\0';
    char command = '\0';
    const auto isCommand = [](char c) {
        return std::string_view("MmLlHhVvCcSsQqTtAaZz").find(c) != std::string_view::npos;
    };
    while (!scanner.atEnd()) {
        const char next = scanner.peek();
        if (isCommand(next)) {
            command = next;
            scanner.advance();
        } else if (command == '\0' || command == 'Z' || command == 'z') {
            break;  // numbers without a command
        }
        // The first command must be a move.
        if (path.empty() && command != 'M' && command != 'm') break;
        const bool relative = std::islower(static_cast<unsigned char>(command)) != 0;
        const Vec base = relative ? current : Vec{};
        const auto num = [&]() {
            const std::optional<double> value = scanner.number();
            if (value) scanner.skipSeparator();
            return value;
        };
        const auto point = [&]() -> std::optional<Vec> {
            const std::optional<double> x = num();
            if (!x) return std::nullopt;
            const std::optional<double> y = num();
            if (!y) return std::nullopt;
            return Vec{base.x + *x, base.y + *y};
        };
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
        bool ok = true;
        switch (upper) {
            case 'Z':
                // A close after a close, or right after a move, still ends the subpath.
                if (path.back().op != PathOp::Close) path.push_back({PathOp::Close, {}});
                current = subpathStart;
                scanner.skipSeparator();
                break;
            case 'M': {
                const std::optional<Vec> p = point();
                if (!(ok = p.has_value())) break;
                path.push_back({PathOp::Move, {*p}});
                current = subpathStart = *p;
                command = relative ? 'l' : 'L';  // further pairs are lines
                break;
            }
            case 'L': {
                const std::optional<Vec> p = point();
                if (!(ok = p.has_value())) break;
                if (path.back().op == PathOp::Close) path.push_back({PathOp::Move, {current}});
                path.push_back({PathOp::Line, {*p}});
                current = *p;
                break;
            }
            case 'H':
            case 'V': {
                const std::optional<double> v = num();
                if (!(ok = v.has_value())) break;
                if (path.back().op == PathOp::Close) path.push_back({PathOp::Move, {current}});
                Vec p = current;
                (upper == 'H' ? p.x : p.y) =
                    (relative ? (upper == 'H' ? current.x : current.y) : 0.0) + *v;
                path.push_back({PathOp::Line, {p}});
                current = p;
                break;
            }
            case 'C':
            case 'S':
            case 'Q':
            case 'T': {
                std::optional<Vec> c1, c2, end;
                const bool smooth = upper == 'S' || upper == 'T';
                const bool quadratic = upper == 'Q' || upper == 'T';
                const char previousUpper =
                    static_cast<char>(std::toupper(static_cast<unsigned char>(previous)));
                const bool reflects = quadratic ? (previousUpper == 'Q' || previousUpper == 'T')
                                                : (previousUpper == 'C' || previousUpper == 'S');
                const Vec reflected =
                    reflects ? Vec{2 * current.x - lastControl.x, 2 * current.y - lastControl.y}
                             : current;
                if (smooth) {
                    c1 = reflected;
                } else if (!(c1 = point())) {
                    ok = false;
                    break;
                }
                if (!quadratic && !(c2 = point())) {
                    ok = false;
                    break;
                }
                if (!(end = point())) {
                    ok = false;
                    break;
                }
                if (path.back().op == PathOp::Close) path.push_back({PathOp::Move, {current}});
                if (quadratic) {
                    lastControl = *c1;
                    path.push_back({PathOp::Cubic,
                                    {{current.x + 2.0 / 3 * (c1->x - current.x),
                                      current.y + 2.0 / 3 * (c1->y - current.y)},
                                     {end->x + 2.0 / 3 * (c1->x - end->x),
                                      end->y + 2.0 / 3 * (c1->y - end->y)},
                                     *end}});
                } else {
                    lastControl = *c2;
                    path.push_back({PathOp::Cubic, {*c1, *c2, *end}});
                }
                current = *end;
                break;
            }
            case 'A': {
                const std::optional<double> rx = num(), ry = rx ? num() : std::nullopt,
                                            rotation = ry ? num() : std::nullopt;
                if (!(ok = rotation.has_value())) break;
                const std::optional<bool> large = scanner.flag();
                scanner.skipSeparator();
                const std::optional<bool> sweep = large ? scanner.flag() : std::nullopt;
                scanner.skipSeparator();
                const std::optional<Vec> end = sweep ? point() : std::nullopt;
                if (!(ok = end.has_value())) break;
                if (path.back().op == PathOp::Close) path.push_back({PathOp::Move, {current}});
                appendArc(path, current, *rx, *ry, *rotation, *large, *sweep, *end);
                current = *end;
                break;
            }
            default:
                ok = false;
        }
        if (!ok) break;
        previous = upper == 'M' ? 'M' : command;
    }
    return path;
}

}  // namespace steptrace::convert::svg
