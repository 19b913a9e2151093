// Hatching on Clipper's grid, with the hatch lines turned to run along the grid's X axis.
#include "convert/hatch.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "convert/areagrid.h"
#include "convert/clipping.h"
#include "convert/converterror.h"
#include "text/messages.h"

namespace steptrace::convert {

namespace {

// Turns the drawing so that the hatch lines run along X, and back.
struct Turn {
    double c = 1.0, s = 0.0;

    PointMm into(PointMm p) const { return {p.x_mm * c + p.y_mm * s, -p.x_mm * s + p.y_mm * c}; }
    PointMm back(PointMm q) const { return {q.x_mm * c - q.y_mm * s, q.x_mm * s + q.y_mm * c}; }
};

// One piece of a hatch line inside the area, from its left end to its right end.
struct Piece {
    ClipperLib::cInt left = 0, right = 0;
    bool used = false;
};

struct HatchLines {
    std::vector<ClipperLib::cInt> y;         // each line's height on the grid
    std::vector<std::vector<Piece>> pieces;  // each line's pieces, left to right
};

// How far an area is grown for the test that a joining piece stays inside: the hatch lines'
// ends lie on its edge to within the grid's rounding.
constexpr double kSlackUnits = 4.0;

HatchLines cutLines(const ClipperLib::Paths& polygons, double spacing_mm, std::size_t& budget) {
    const GridBox box = boxOf(polygons);
    HatchLines lines;
    // Lines at (k + 1/2) spacings: within a box on the grid they keep clear of its edges.
    const double bottom = static_cast<double>(box.bottom) / kGridUnitsPerMm / spacing_mm - 0.5;
    const double top = static_cast<double>(box.top) / kGridUnitsPerMm / spacing_mm - 0.5;
    const double first = std::ceil(bottom), last = std::floor(top);
    if (!(last >= first)) return lines;
    if ((last - first + 1) * 2 > static_cast<double>(budget))
        throw ConvertError(messages::drawingTooManyPoints(kMaxDrawingPoints));
    ClipperLib::Paths subjects;
    for (double k = first; k <= last; ++k) {
        lines.y.push_back(toGrid((k + 0.5) * spacing_mm));
        subjects.push_back({{box.left - 10, lines.y.back()}, {box.right + 10, lines.y.back()}});
    }
    const ClipperLib::Paths cut = openPiecesInside(subjects, polygons);
    if (cut.size() * 2 > budget)
        throw ConvertError(messages::drawingTooManyPoints(kMaxDrawingPoints));
    budget -= cut.size() * 2;
    lines.pieces.resize(lines.y.size());
    const double step = static_cast<double>(lines.y.back() - lines.y.front()) /
                        std::max<double>(1.0, static_cast<double>(lines.y.size() - 1));
    for (const ClipperLib::Path& piece : cut) {
        if (piece.size() < 2) continue;
        const auto [low, high] = std::minmax_element(
            piece.begin(), piece.end(),
            [](const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b) { return a.X < b.X; });
        if (low->X == high->X) continue;
        const double index =
            step > 0 ? std::round(static_cast<double>(piece[0].Y - lines.y.front()) / step) : 0.0;
        const auto line = static_cast<std::size_t>(
            std::clamp(index, 0.0, static_cast<double>(lines.y.size() - 1)));
        lines.pieces[line].push_back({low->X, high->X});
    }
    for (std::vector<Piece>& line : lines.pieces)
        std::sort(line.begin(), line.end(),
                  [](const Piece& a, const Piece& b) { return a.left < b.left; });
    return lines;
}

// Whether the straight piece from `a` to `b` lies inside `grown` (the area a little enlarged).
bool staysInside(ClipperLib::IntPoint a, ClipperLib::IntPoint b, const ClipperLib::Paths& grown) {
    double length = 0.0;
    for (const ClipperLib::Path& piece : openPiecesInside({{a, b}}, grown)) {
        for (std::size_t i = 1; i < piece.size(); ++i)
            length += std::hypot(static_cast<double>(piece[i].X - piece[i - 1].X),
                                 static_cast<double>(piece[i].Y - piece[i - 1].Y));
    }
    const double whole = std::hypot(static_cast<double>(b.X - a.X), static_cast<double>(b.Y - a.Y));
    return length >= whole - 2.0;
}

// The piece of line `line` whose end `right` (else its left end) lies nearest `x`, unused.
Piece* nearestUnused(std::vector<Piece>& line, ClipperLib::cInt x, bool right) {
    Piece* nearest = nullptr;
    for (Piece& piece : line) {
        const ClipperLib::cInt end = right ? piece.right : piece.left;
        if (!piece.used &&
            (nearest == nullptr ||
             std::abs(end - x) < std::abs((right ? nearest->right : nearest->left) - x)))
            nearest = &piece;
    }
    return nearest;
}

// The zig-zag from piece `start` of line `first`, on the grid: each next line's nearest piece
// is taken while the way to it stays inside.
ClipperLib::Path zigZag(HatchLines& lines, std::size_t first, Piece& start,
                        const ClipperLib::Paths& grown) {
    start.used = true;
    ClipperLib::Path path{{start.left, lines.y[first]}, {start.right, lines.y[first]}};
    bool rightwards = true;  // the way the last piece was drawn
    for (std::size_t line = first + 1; line < lines.y.size(); ++line) {
        Piece* next = nearestUnused(lines.pieces[line], path.back().X, rightwards);
        if (next == nullptr) break;
        const ClipperLib::IntPoint entry{rightwards ? next->right : next->left, lines.y[line]};
        if (!staysInside(path.back(), entry, grown)) break;
        next->used = true;
        path.push_back(entry);
        path.push_back({rightwards ? next->left : next->right, lines.y[line]});
        rightwards = !rightwards;
    }
    return path;
}

}  // namespace

std::vector<PolylineMm> hatchLines(const FillArea& area, double spacing_mm, double angle_deg,
                                   std::size_t& budget) {
    const double radians = angle_deg * std::numbers::pi / 180.0;
    const Turn turn{std::cos(radians), std::sin(radians)};
    FillArea turned{{}, area.evenOdd};
    for (const PolylineMm& ring : area.rings) {
        turned.rings.emplace_back();
        for (const PointMm& p : ring) turned.rings.back().push_back(turn.into(p));
    }
    const ClipperLib::Paths polygons = polygonsOf(turned);
    std::vector<PolylineMm> hatch;
    if (polygons.empty() || !(spacing_mm > 0.0)) return hatch;
    HatchLines lines = cutLines(polygons, spacing_mm, budget);
    ClipperLib::ClipperOffset offset;
    offset.AddPaths(polygons, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
    ClipperLib::Paths grown;
    offset.Execute(grown, kSlackUnits);
    for (std::size_t line = 0; line < lines.pieces.size(); ++line) {
        for (Piece& piece : lines.pieces[line]) {
            if (piece.used) continue;
            PolylineMm path = fromGrid(zigZag(lines, line, piece, grown));
            for (PointMm& p : path) p = turn.back(p);
            hatch.push_back(std::move(path));
        }
    }
    return hatch;
}

}  // namespace steptrace::convert
