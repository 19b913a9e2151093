// Affine maps, and paths flattened within a tolerance.
#include "convert/svg/svgpath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "convert/converterror.h"
#include "convert/flatten.h"
#include "text/messages.h"

namespace steptrace::convert::svg {

// Multiplies the matrices with `inner` on the right. translate(10, 0) * scale(2, 2) takes (1, 1)
// to (12, 2), while the reverse order takes it to (22, 2).
Affine Affine::operator*(const Affine& inner) const {
    return {a * inner.a + c * inner.b,     b * inner.a + d * inner.b,
            a * inner.c + c * inner.d,     b * inner.c + d * inner.d,
            a * inner.e + c * inner.f + e, b * inner.e + d * inner.f + f};
}

// The determinant is negative for a mirroring map, hence the absolute value. scale(2, 8) gives 4;
// a map that flattens everything onto a line gives 0.
double Affine::meanScale() const {
    return std::sqrt(std::abs(a * d - b * c));
}

// Turns +X towards +Y, which looks clockwise where Y points down: 90 degrees takes (1, 0) to (0,
// 1).
Affine Affine::rotate(double degrees) {
    const double radians = degrees * std::numbers::pi / 180.0;
    const double cosine = std::cos(radians), sine = std::sin(radians);
    return {cosine, sine, -sine, cosine, 0, 0};
}

// Mapping a cubic's control points maps the curve itself, since the map is affine. Unused points
// are mapped along with the rest, whatever the command.
PathData transformed(PathData path, const Affine& map) {
    for (PathCommand& command : path) {
        for (Vec& p : command.p) p = map.apply(p);
    }
    return path;
}

// The path must begin with a move: the other commands work on the last polyline, which does not
// exist before it.
std::vector<Polyline> flattened(const PathData& path, double tolerance, std::size_t& budget) {
    std::vector<Polyline> polylines;
    const auto spend = [&](std::size_t points) {
        // Compared before subtracting, because the unsigned budget would wrap round to a huge one.
        if (points > budget) throw ConvertError(messages::drawingTooManyPoints(kMaxPoints));
        budget -= points;
    };
    Vec start;
    for (const PathCommand& command : path) {
        switch (command.op) {
            case PathOp::Move:
                polylines.push_back({{command.p[0]}, false});
                start = command.p[0];
                spend(1);
                break;
            case PathOp::Line:
                polylines.back().points.push_back(command.p[0]);
                spend(1);
                break;
            case PathOp::Cubic: {
                PolylineMm piece;
                const Vec from = polylines.back().points.back();
                flattenCubic({from.x, from.y}, {command.p[0].x, command.p[0].y},
                             {command.p[1].x, command.p[1].y}, {command.p[2].x, command.p[2].y},
                             tolerance, piece);
                spend(piece.size());
                for (const PointMm& p : piece) polylines.back().points.push_back({p.x_mm, p.y_mm});
                break;
            }
            case PathOp::Close:
                polylines.back().closed = true;
                // A command after the close starts again where the subpath began.
                polylines.push_back({{start}, false});
                break;
        }
    }
    // Subpaths of a single move draw nothing, unless closed (a dot).
    std::erase_if(polylines, [](const Polyline& p) { return p.points.size() < 2 && !p.closed; });
    return polylines;
}

void Box::add(Vec p) {
    // The first point replaces the zeros, which would otherwise pull the origin into the box.
    if (empty) {
        *this = {p.x, p.y, p.x, p.y, false};
        return;
    }
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
}

// Without any points the box stays marked empty, and its zeros mean nothing.
Box boxOf(const std::vector<Polyline>& polylines) {
    Box box;
    for (const Polyline& polyline : polylines) {
        for (const Vec& p : polyline.points) box.add(p);
    }
    return box;
}

}  // namespace steptrace::convert::svg
