// Paths in a drawing's own coordinates: moves, lines and cubic curves, an affine map, and
// their flattening into polylines.
#pragma once

#include <cstddef>
#include <vector>

#include "convert/geometry.h"

namespace steptrace::convert::svg {

struct Vec {
    double x = 0.0;
    double y = 0.0;
};

// x' = a x + c y + e, y' = b x + d y + f (SVG's matrix(a b c d e f)).
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    Vec apply(Vec p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    // This map after `inner`: (this * inner)(p) = this(inner(p)).
    Affine operator*(const Affine& inner) const;
    // How much the map enlarges lengths on average: the square root of its area factor.
    double meanScale() const;

    static Affine translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Affine scale(double x, double y) { return {x, 0, 0, y, 0, 0}; }
    static Affine rotate(double degrees);
};

enum class PathOp { Move, Line, Cubic, Close };

// One command; a line uses p[0], a cubic p[0] and p[1] as control points and p[2] as its end.
struct PathCommand {
    PathOp op = PathOp::Move;
    Vec p[3]{};

    Vec end() const { return op == PathOp::Cubic ? p[2] : p[0]; }
};

using PathData = std::vector<PathCommand>;

struct Polyline {
    std::vector<Vec> points;
    bool closed = false;  // ends with a close command
};

PathData transformed(PathData path, const Affine& map);

// Points the flattening, dashing and clipping of one drawing may make: a bound on memory and
// time.
inline constexpr std::size_t kMaxPoints = kMaxDrawingPoints;

// The polylines of `path`, each curve within `tolerance` of it. `budget` counts the points
// that may still be made (kMaxPoints for a drawing); it throws ConvertError when they run out.
std::vector<Polyline> flattened(const PathData& path, double tolerance, std::size_t& budget);

// The box around the points of `polylines`; false when there is none.
struct Box {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool empty = true;

    void add(Vec p);
};

Box boxOf(const std::vector<Polyline>& polylines);

}  // namespace steptrace::convert::svg
