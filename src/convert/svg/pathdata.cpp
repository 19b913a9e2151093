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

namespace {

bool isCommand(char c) {
    return std::string_view("MmLlHhVvCcSsQqTtAaZz").find(c) != std::string_view::npos;
}

char upperOf(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// Reads path data one command at a time: a letter, or the numbers of one more use of the last
// letter. Each read returns false at an error, where the path ends.
class PathReader {
public:
    explicit PathReader(std::string_view d) : scanner_(d) {}

    PathData read() {
        while (!scanner_.atEnd()) {
            const char next = scanner_.peek();
            if (isCommand(next)) {
                command_ = next;
                scanner_.advance();
            } else if (command_ == '\0' || command_ == 'Z' || command_ == 'z') {
                break;  // numbers without a command
            }
            // The first command must be a move.
            if (path_.empty() && command_ != 'M' && command_ != 'm') break;
            const bool relative = std::islower(static_cast<unsigned char>(command_)) != 0;
            base_ = relative ? current_ : Vec{};
            const char upper = upperOf(command_);
            if (!readCommand(upper, relative)) break;
            previous_ = upper == 'M' ? 'M' : command_;
        }
        return std::move(path_);
    }

private:
    bool readCommand(char upper, bool relative) {
        switch (upper) {
            case 'Z':
                close();
                return true;
            case 'M':
                return moveTo(relative);
            case 'L':
                return lineTo();
            case 'H':
            case 'V':
                return axisLineTo(upper == 'H');
            case 'C':
            case 'S':
            case 'Q':
            case 'T':
                return curveTo(upper);
            case 'A':
                return arcTo();
            default:
                return false;
        }
    }

    std::optional<double> number() {
        const std::optional<double> value = scanner_.number();
        if (value) scanner_.skipSeparator();
        return value;
    }

    // A coordinate pair, relative to the command's base.
    std::optional<Vec> point() {
        const std::optional<double> x = number();
        if (!x) return std::nullopt;
        const std::optional<double> y = number();
        if (!y) return std::nullopt;
        return Vec{base_.x + *x, base_.y + *y};
    }

    // A drawing command right after a close starts a new subpath where the last one began.
    void reopenAfterClose() {
        if (path_.back().op == PathOp::Close) path_.push_back({PathOp::Move, {current_}});
    }

    void close() {
        // A close after a close, or right after a move, still ends the subpath.
        if (path_.back().op != PathOp::Close) path_.push_back({PathOp::Close, {}});
        current_ = subpathStart_;
        scanner_.skipSeparator();
    }

    bool moveTo(bool relative) {
        const std::optional<Vec> p = point();
        if (!p) return false;
        path_.push_back({PathOp::Move, {*p}});
        current_ = subpathStart_ = *p;
        command_ = relative ? 'l' : 'L';  // further pairs are lines
        return true;
    }

    bool lineTo() {
        const std::optional<Vec> p = point();
        if (!p) return false;
        reopenAfterClose();
        path_.push_back({PathOp::Line, {*p}});
        current_ = *p;
        return true;
    }

    bool axisLineTo(bool horizontal) {
        const std::optional<double> v = number();
        if (!v) return false;
        reopenAfterClose();
        Vec p = current_;
        (horizontal ? p.x : p.y) = (horizontal ? base_.x : base_.y) + *v;
        path_.push_back({PathOp::Line, {p}});
        current_ = p;
        return true;
    }

    // C, S, Q and T. A smooth curve's first control point mirrors the last curve's second, when
    // that curve was of the same kind; a quadratic curve is drawn as the cubic it equals.
    bool curveTo(char upper) {
        const bool smooth = upper == 'S' || upper == 'T';
        const bool quadratic = upper == 'Q' || upper == 'T';
        const char previousUpper = upperOf(previous_);
        const bool reflects = quadratic ? (previousUpper == 'Q' || previousUpper == 'T')
                                        : (previousUpper == 'C' || previousUpper == 'S');
        const Vec reflected =
            reflects ? Vec{2 * current_.x - lastControl_.x, 2 * current_.y - lastControl_.y}
                     : current_;
        const std::optional<Vec> c1 = smooth ? std::optional(reflected) : point();
        if (!c1) return false;
        const std::optional<Vec> c2 = quadratic ? c1 : point();
        if (!c2) return false;
        const std::optional<Vec> end = point();
        if (!end) return false;
        reopenAfterClose();
        lastControl_ = *c2;
        if (quadratic) {
            path_.push_back(
                {PathOp::Cubic,
                 {{current_.x + 2.0 / 3 * (c1->x - current_.x),
                   current_.y + 2.0 / 3 * (c1->y - current_.y)},
                  {end->x + 2.0 / 3 * (c1->x - end->x), end->y + 2.0 / 3 * (c1->y - end->y)},
                  *end}});
        } else {
            path_.push_back({PathOp::Cubic, {*c1, *c2, *end}});
        }
        current_ = *end;
        return true;
    }

    bool arcTo() {
        const std::optional<double> rx = number(), ry = rx ? number() : std::nullopt,
                                    rotation = ry ? number() : std::nullopt;
        if (!rotation) return false;
        const std::optional<bool> large = scanner_.flag();
        scanner_.skipSeparator();
        const std::optional<bool> sweep = large ? scanner_.flag() : std::nullopt;
        scanner_.skipSeparator();
        const std::optional<Vec> end = sweep ? point() : std::nullopt;
        if (!end) return false;
        reopenAfterClose();
        appendArc(path_, current_, *rx, *ry, *rotation, *large, *sweep, *end);
        current_ = *end;
        return true;
    }

    NumberScanner scanner_;
    PathData path_;
    Vec current_, subpathStart_, lastControl_;
    Vec base_;              // what the command's coordinates are relative to
    char previous_ = '\0';  // the last command read, 'M' for a move and the lines after it
    char command_ = '\0';   // the command whose numbers come next
};

}  // namespace

PathData parsePathData(std::string_view d) {
    return PathReader(d).read();
}

}  // namespace steptrace::convert::svg
