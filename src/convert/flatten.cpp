// Adaptive subdivision of cubic Bézier curves.
#include "convert/flatten.h"

#include <algorithm>
#include <cmath>

namespace steptrace::convert {

namespace {

// Deep enough for any curve a plotter can draw: 2^18 pieces.
constexpr int kMaxDepth = 18;

PointMm midpoint(PointMm a, PointMm b) {
    return {(a.x_mm + b.x_mm) / 2, (a.y_mm + b.y_mm) / 2};
}

// How far a control point lies from the chord p0 p3; the curve lies within the hull of its
// control points, so the larger of the two bounds its distance from the chord.
double distanceFromChord(PointMm p, PointMm p0, PointMm p3) {
    const double dx = p3.x_mm - p0.x_mm;
    const double dy = p3.y_mm - p0.y_mm;
    const double chord = std::hypot(dx, dy);
    if (chord == 0.0) return std::hypot(p.x_mm - p0.x_mm, p.y_mm - p0.y_mm);
    return std::abs((p.x_mm - p0.x_mm) * dy - (p.y_mm - p0.y_mm) * dx) / chord;
}

void subdivide(PointMm p0, PointMm p1, PointMm p2, PointMm p3, double tolerance_mm, int depth,
               PolylineMm& out) {
    const double flatness = std::max(distanceFromChord(p1, p0, p3), distanceFromChord(p2, p0, p3));
    if (flatness <= tolerance_mm || depth >= kMaxDepth) {
        out.push_back(p3);
        return;
    }
    // de Casteljau at t = 1/2.
    const PointMm p01 = midpoint(p0, p1);
    const PointMm p12 = midpoint(p1, p2);
    const PointMm p23 = midpoint(p2, p3);
    const PointMm p012 = midpoint(p01, p12);
    const PointMm p123 = midpoint(p12, p23);
    const PointMm middle = midpoint(p012, p123);
    subdivide(p0, p01, p012, middle, tolerance_mm, depth + 1, out);
    subdivide(middle, p123, p23, p3, tolerance_mm, depth + 1, out);
}

}  // namespace

void flattenCubic(PointMm p0, PointMm p1, PointMm p2, PointMm p3, double tolerance_mm,
                  PolylineMm& out) {
    subdivide(p0, p1, p2, p3, tolerance_mm, 0, out);
}

}  // namespace steptrace::convert
