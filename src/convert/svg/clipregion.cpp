// Clipping with Clipper, on integers: kUnitsPerMm units to the page's unit.
#include "convert/svg/clipregion.h"

#include <algorithm>

#include "convert/clipping.h"
#include "convert/converterror.h"
#include "text/messages.h"

namespace steptrace::convert::svg {

namespace {

// Cuts lines and fills to a region by turning both into integer paths, letting Clipper work on
// them and scaling the result back. Both public functions first merge the region's shapes into one
// set of polygons, then differ in what they cut: clippedTo treats its input as open lines,
// filledWithin as the borders of areas. The caller's budget is handed by reference to every
// flattening of a shape, so one count can run through several calls.
constexpr double kUnitsPerMm = 1e5;
constexpr double kMaxUnits = 1e18;

// A coordinate that has no place on the grid stops the clipping with an error, since a wrapped
// integer would put the point somewhere else entirely.
ClipperLib::cInt onGrid(double value) {
    if (const std::optional<ClipperLib::cInt> units = toUnits(value, kUnitsPerMm, kMaxUnits))
        return *units;
    throw ConvertError(messages::drawingTooFarToClip());
}

ClipperLib::Path toPath(const std::vector<Vec>& points) {
    ClipperLib::Path path;
    for (const Vec& p : points) path.push_back({onGrid(p.x), onGrid(p.y)});
    return path;
}

ClipperLib::Paths regionPolygons(const ClipRegion& region, double tolerance, std::size_t& budget) {
    ClipperLib::Clipper uniting;
    for (const ClipShape& shape : region.shapes) {
        ClipperLib::Paths rings;
        for (const Polyline& polyline : flattened(shape.path, tolerance, budget))
            rings.push_back(toPath(polyline.points));
        // Each shape is resolved by its own fill rule first, because the union below knows only
        // one rule for all. The rings come out oriented, holes opposite to outer edges, so
        // non-zero keeps the holes and also keeps places where two shapes overlap.
        ClipperLib::SimplifyPolygons(
            rings, shape.evenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero);
        uniting.AddPaths(rings, ClipperLib::ptSubject, true);
    }
    ClipperLib::Paths united;
    uniting.Execute(ClipperLib::ctUnion, united, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return united;
}

}  // namespace

std::vector<Polyline> clippedTo(const std::vector<Polyline>& polylines, const ClipRegion& region,
                                double tolerance, std::size_t& budget) {
    const ClipperLib::Paths polygons = regionPolygons(region, tolerance, budget);
    std::vector<Polyline> kept;
    // A region that encloses no area hides everything, so there is nothing to cut.
    if (polygons.empty()) return kept;
    for (const Polyline& polyline : polylines) {
        std::vector<Vec> points = polyline.points;
        // Clipper gets an open line here, so the closing segment has to be spelled out by
        // repeating the first point.
        if (polyline.closed) points.push_back(points.front());
        ClipperLib::Path subject = toPath(points);
        // A dot is cut as the shortest line from it, and kept whole when that stays.
        const bool dot = subject.size() < 2 || std::all_of(subject.begin(), subject.end(),
                                                           [&](const ClipperLib::IntPoint& p) {
                                                               return p == subject[0];
                                                           });
        // One unit is 0.00001 of the page's unit, too little to see but enough to give the line a
        // length. Points that differ only below the grid's step also end up here.
        if (dot) subject = {subject[0], {subject[0].X + 1, subject[0].Y}};
        const ClipperLib::Paths pieces = openPiecesInside({subject}, polygons);
        if (dot) {
            // The point as it came in is returned, free of the rounding and of the added unit.
            if (!pieces.empty()) kept.push_back({{polyline.points.front()}, false});
            continue;
        }
        for (const ClipperLib::Path& piece : pieces) {
            Polyline part{fromUnits<Vec>(piece, kUnitsPerMm), false};
            if (part.points.size() >= 2) kept.push_back(std::move(part));
        }
    }
    return kept;
}

std::vector<Polyline> filledWithin(const std::vector<Polyline>& outlines, bool evenOdd,
                                   const ClipRegion& region, double tolerance,
                                   std::size_t& budget) {
    const ClipperLib::Paths polygons = regionPolygons(region, tolerance, budget);
    ClipperLib::Paths subject;
    // The outlines go in without a repeated first point: Clipper is told below that they are
    // closed.
    for (const Polyline& outline : outlines) subject.push_back(toPath(outline.points));
    ClipperLib::Clipper clipper;
    clipper.AddPaths(subject, ClipperLib::ptSubject, true);
    clipper.AddPaths(polygons, ClipperLib::ptClip, true);
    ClipperLib::Paths pieces;
    // The outlines keep the caller's fill rule, while the region is already united and so is
    // always non-zero. Holes come back as rings of their own.
    clipper.Execute(ClipperLib::ctIntersection, pieces,
                    evenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero,
                    ClipperLib::pftNonZero);
    std::vector<Polyline> kept;
    for (const ClipperLib::Path& piece : pieces) {
        Polyline ring{fromUnits<Vec>(piece, kUnitsPerMm), true};
        // Fewer than three points enclose no area.
        if (ring.points.size() >= 3) kept.push_back(std::move(ring));
    }
    return kept;
}

}  // namespace steptrace::convert::svg
