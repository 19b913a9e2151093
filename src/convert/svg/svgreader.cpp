// The SVG reader: the document drawn as a renderer draws it, then each painted outline
// flattened, dashed and clipped, and the page turned Y up.
#include "convert/svg/svgreader.h"

#include <algorithm>
#include <cmath>

#include "convert/drawingfile.h"
#include "convert/pageclip.h"
#include "convert/painting.h"
#include "convert/reach.h"
#include "convert/svg/dashes.h"
#include "convert/svg/document.h"
#include "convert/svg/renderer.h"
#include "text/messages.h"

namespace steptrace::convert {

namespace {

// Every curve lies within the hull of its control points, so their extent bounds the drawing's.
// It is checked against a plot's reach before any curve is flattened (a huge curve would be
// cut into a great many pieces), and a fit's factor makes the tolerance one of the plotted size.
double flatteningTolerance(const svg::Rendered& rendered, const ConvertOptions& options) {
    ExtentMm extent;
    for (const svg::PaintedPath& painted : rendered.paths) {
        for (const svg::PathCommand& command : painted.path) {
            const int points = command.op == svg::PathOp::Cubic   ? 3
                               : command.op == svg::PathOp::Close ? 0
                                                                  : 1;
            for (int i = 0; i < points; ++i) {
                const svg::Vec p = command.p[i];
                if (extent.empty) extent = {p.x, -p.y, p.x, -p.y, false};
                extent.minX_mm = std::min(extent.minX_mm, p.x);
                extent.maxX_mm = std::max(extent.maxX_mm, p.x);
                extent.minY_mm = std::min(extent.minY_mm, -p.y);
                extent.maxY_mm = std::max(extent.maxY_mm, -p.y);
            }
        }
    }
    if (extent.empty) return options.tolerance_mm;
    if (options.fit_mm) {
        const double factor = fitFactor(extent, *options.fit_mm);
        return factor > 0.0 ? options.tolerance_mm / factor : options.tolerance_mm;
    }
    const double bottom_mm = rendered.page.height_mm ? -*rendered.page.height_mm : extent.minY_mm;
    extent.minY_mm -= bottom_mm;
    extent.maxY_mm -= bottom_mm;
    checkReach(extent, options.steps_per_mm);
    return options.tolerance_mm;
}

// Whether the polyline, closed, would enclose an area: not a line gone there and back.
bool encloses(const svg::Polyline& polyline) {
    double twiceArea = 0.0, length = 0.0;
    const std::vector<svg::Vec>& p = polyline.points;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const svg::Vec& a = p[i];
        const svg::Vec& b = p[(i + 1) % p.size()];
        twiceArea += a.x * b.y - b.x * a.y;
        length += std::hypot(b.x - a.x, b.y - a.y);
    }
    return std::abs(twiceArea) > 1e-9 * length * length;
}

// The same outline painted again at once (a shape drawn twice, a fill and its stroke) is
// plotted once.
bool repeats(const std::vector<svg::PaintedPath>& paths, std::size_t index) {
    if (index == 0) return false;
    const svg::PaintedPath& a = paths[index - 1];
    const svg::PaintedPath& b = paths[index];
    if (a.layer != b.layer || a.fillLayer != b.fillLayer || a.filled != b.filled ||
        a.stroked != b.stroked || a.evenOdd != b.evenOdd || a.dashes != b.dashes ||
        a.dashOffset != b.dashOffset || a.clips != b.clips || a.path.size() != b.path.size())
        return false;
    for (std::size_t i = 0; i < a.path.size(); ++i) {
        if (a.path[i].op != b.path[i].op) return false;
        for (int k = 0; k < 3; ++k) {
            if (a.path[i].p[k].x != b.path[i].p[k].x || a.path[i].p[k].y != b.path[i].p[k].y)
                return false;
        }
    }
    return true;
}

// The polylines in millimetres with Y up (about the page's top), closed ones back to their start.
std::vector<PolylineMm> inMm(const std::vector<svg::Polyline>& polylines) {
    std::vector<PolylineMm> converted;
    for (const svg::Polyline& polyline : polylines) {
        PolylineMm points;
        for (const svg::Vec& p : polyline.points) points.push_back({p.x, -p.y});
        if (polyline.closed && points.size() >= 2) points.push_back(points.front());
        converted.push_back(std::move(points));
    }
    return converted;
}

// How many plotted millimetres a millimetre of the page becomes, as the drawing is placed: what
// a hatch's spacing, given on the plot, is divided by.
double plottedScale(const std::vector<Painted>& painted, const svg::Page& page,
                    const ConvertOptions& options) {
    ExtentMm extent;
    const auto add = [&extent](const std::vector<PolylineMm>& polylines) {
        for (const PolylineMm& polyline : polylines) {
            for (const PointMm& p : polyline) {
                if (extent.empty) extent = {p.x_mm, p.y_mm, p.x_mm, p.y_mm, false};
                extent.minX_mm = std::min(extent.minX_mm, p.x_mm);
                extent.maxX_mm = std::max(extent.maxX_mm, p.x_mm);
                extent.minY_mm = std::min(extent.minY_mm, p.y_mm);
                extent.maxY_mm = std::max(extent.maxY_mm, p.y_mm);
            }
        }
    };
    for (const Painted& item : painted) {
        add(item.lines);
        if (item.fill) add(item.fill->rings);
    }
    if (page.width_mm && page.height_mm && !extent.empty) {
        // What the page's edge cuts off is not placed.
        extent.minX_mm = std::clamp(extent.minX_mm, 0.0, *page.width_mm);
        extent.maxX_mm = std::clamp(extent.maxX_mm, 0.0, *page.width_mm);
        extent.minY_mm = std::clamp(extent.minY_mm, -*page.height_mm, 0.0);
        extent.maxY_mm = std::clamp(extent.maxY_mm, -*page.height_mm, 0.0);
    }
    const double size_mm = extent.width_mm() + extent.height_mm();
    if (!(size_mm > 0.0)) return 1.0;
    DrawingMm corners;
    corners.paths = {{{extent.minX_mm, extent.minY_mm}, {extent.maxX_mm, extent.maxY_mm}}};
    const ExtentMm placedExtent = extentOf(placed(std::move(corners), options));
    const double scale = (placedExtent.width_mm() + placedExtent.height_mm()) / size_mm;
    return scale > 0.0 ? scale : 1.0;
}

}  // namespace

DrawingMm readSvgText(std::string_view bytes, const std::string& path,
                      const ConvertOptions& options) {
    const svg::Document document = svg::Document::parse(bytes, path);
    const svg::Rendered rendered = svg::render(document, path, options.text);
    const double tolerance_mm = flatteningTolerance(rendered, options);
    std::size_t budget = svg::kMaxPoints;
    const bool hatch = options.fill.mode == FillMode::Hatch;
    std::vector<Painted> painted;
    for (std::size_t index = 0; index < rendered.paths.size(); ++index) {
        if (repeats(rendered.paths, index)) continue;
        const svg::PaintedPath& element = rendered.paths[index];
        // A fill's edge runs all round: a subpath that encloses an area is plotted closed and
        // solid. The stroke draws the rest (a fill of no area paints nothing), dashed if it is.
        // A hatched fill shows its edge only where the stroke draws it, dashed as the stroke is.
        std::vector<svg::Polyline> areas, lines;
        for (svg::Polyline& polyline : svg::flattened(element.path, tolerance_mm, budget)) {
            if (element.filled && encloses(polyline)) {
                polyline.closed = true;
                if (hatch && element.stroked) lines.push_back(polyline);
                areas.push_back(std::move(polyline));
            } else if (element.stroked) {
                lines.push_back(std::move(polyline));
            }
        }
        if (!element.dashes.empty())
            lines = svg::dashed(lines, element.dashes, element.dashOffset, budget);
        // What shows of a clipped fill is the edge of its area within the clip; lines are cut
        // where they leave it.
        for (const auto& clip : element.clips) {
            lines = svg::clippedTo(lines, *clip, tolerance_mm, budget);
            if (!areas.empty())
                areas = svg::filledWithin(areas, element.evenOdd, *clip, tolerance_mm, budget);
        }
        Painted& item = painted.emplace_back();
        item.layer = element.layer;
        item.fillLayer = element.fillLayer;
        if (!areas.empty() && (hatch || options.occlude)) {
            item.fill = FillArea{inMm(areas), element.evenOdd};
            // Hatched within the page (by a hair, so that rounding leaves nothing beyond it),
            // the zig-zags are not cut apart at its edge.
            if (rendered.page.width_mm && rendered.page.height_mm) {
                constexpr double kHair_mm = 0.001;
                item.fill = clippedToBox(*item.fill, kHair_mm, kHair_mm - *rendered.page.height_mm,
                                         *rendered.page.width_mm - kHair_mm, -kHair_mm);
            }
        }
        if (!hatch) item.lines = inMm(areas);
        for (PolylineMm& line : inMm(lines)) item.lines.push_back(std::move(line));
    }
    const double spacing_mm =
        hatch ? options.fill.spacing_mm / plottedScale(painted, rendered.page, options) : 0.0;
    const PaintingStyle style{hatch, spacing_mm, options.fill.angle_deg, options.occlude};
    DrawingMm drawing = paintedDrawing(painted, style, budget);
    // Y was flipped about the page's top; the page's lower-left corner becomes the origin.
    // A document without a size sits with its lowest line on the start.
    double bottom_mm = 0.0;
    if (rendered.page.height_mm) {
        bottom_mm = -*rendered.page.height_mm;
    } else if (const ExtentMm extent = extentOf(drawing); !extent.empty) {
        bottom_mm = extent.minY_mm;
    }
    for (PolylineMm& polyline : drawing.paths) {
        for (PointMm& point : polyline) point.y_mm -= bottom_mm;
    }
    // The page is the paper: what lies beyond it is cut off, as a renderer cuts it.
    if (rendered.page.width_mm && rendered.page.height_mm)
        drawing =
            clippedToPage(std::move(drawing), *rendered.page.width_mm, *rendered.page.height_mm);
    return drawing;
}

DrawingMm readSvg(const std::string& path, const ConvertOptions& options) {
    return readSvgText(readDrawingBytes(path), path, options);
}

}  // namespace steptrace::convert
