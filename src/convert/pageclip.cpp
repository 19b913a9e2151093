// Cutting a drawing to its page with Clipper: open polylines against the page rectangle.
#include "convert/pageclip.h"

#include <algorithm>
#include <cmath>

#include "convert/clipping.h"
#include "convert/converterror.h"
#include "text/messages.h"

namespace steptrace::convert {

namespace {

// Clipper works on integers: the page's larger side becomes this many units, and a point may
// lie up to Clipper's range (about 4.6e18 units) from the page.
constexpr double kUnitsPerPage = 1e9;
// With a 200 mm page at 5e6 units per mm, this limit lies 2e11 mm out, still inside Clipper's own
// range.
constexpr double kMaxUnits = 1e18;

bool onPage(const PolylineMm& path, double width_mm, double height_mm) {
    return std::all_of(path.begin(), path.end(), [&](const PointMm& p) {
        return p.x_mm >= 0.0 && p.x_mm <= width_mm && p.y_mm >= 0.0 && p.y_mm <= height_mm;
    });
}

double lengthOf(const PolylineMm& path) {
    double length_mm = 0.0;
    for (std::size_t i = 1; i < path.size(); ++i)
        length_mm += std::hypot(path[i].x_mm - path[i - 1].x_mm, path[i].y_mm - path[i - 1].y_mm);
    return length_mm;
}

}  // namespace

DrawingMm clippedToPage(DrawingMm drawing, double width_mm, double height_mm) {
    // The 1e-9 floor keeps the divisor above zero for a page without size. A 200 x 100 page gets
    // 5e6 units per mm, so it spans 1e9 x 5e8 units.
    const double unitsPerMm = kUnitsPerPage / std::max({width_mm, height_mm, 1e-9});
    const auto onGrid = [&](double mm) {
        if (const std::optional<ClipperLib::cInt> units = toUnits(mm, unitsPerMm, kMaxUnits))
            return *units;
        throw ConvertError(messages::drawingTooFarFromPage(width_mm, height_mm));
    };
    const ClipperLib::Paths page = {{{0, 0},
                                     {onGrid(width_mm), 0},
                                     {onGrid(width_mm), onGrid(height_mm)},
                                     {0, onGrid(height_mm)}}};
    DrawingMm clipped;
    clipped.clipped_mm = drawing.clipped_mm;
    for (std::size_t i = 0; i < drawing.paths.size(); ++i) {
        PolylineMm& path = drawing.paths[i];
        const auto keep = [&](PolylineMm piece) {
            clipped.paths.push_back(std::move(piece));
            // Layers are either absent or parallel to the paths, so a path cut into three pieces
            // repeats its layer three times.
            if (!drawing.layers.empty()) clipped.layers.push_back(drawing.layers[i]);
        };
        // A path wholly on the page, edges included, skips the integer grid and keeps its exact
        // coordinates; an empty path passes too, as all_of holds for no points.
        if (onPage(path, width_mm, height_mm)) {
            keep(std::move(path));
            continue;
        }
        ClipperLib::Path subject;
        for (const PointMm& p : path) subject.push_back({onGrid(p.x_mm), onGrid(p.y_mm)});
        double kept_mm = 0.0;
        for (const ClipperLib::Path& piece : openPiecesInside({subject}, page)) {
            PolylineMm polyline = fromUnits<PointMm>(piece, unitsPerMm);
            kept_mm += lengthOf(polyline);
            if (polyline.size() >= 2) keep(std::move(polyline));
        }
        // Rounding to the grid can make the kept pieces a hair longer than the path, hence the
        // floor at zero. A 150 mm line with 100 mm on the page adds 50.
        clipped.clipped_mm += std::max(0.0, lengthOf(path) - kept_mm);
    }
    return clipped;
}

}  // namespace steptrace::convert
