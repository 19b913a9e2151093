// Painting back to front, so that each element is cut by the fills painted after it.
#include "convert/painting.h"

#include <iterator>

#include "convert/areagrid.h"
#include "convert/hatch.h"

namespace steptrace::convert {

namespace {

// A later fill, with the box around it to pass it by quickly.
struct Cover {
    ClipperLib::Paths polygons;
    GridBox box;
};

// The later fills whose boxes meet `box`.
ClipperLib::Paths coversMeeting(const std::vector<Cover>& covers, const GridBox& box) {
    ClipperLib::Paths meeting;
    for (const Cover& cover : covers) {
        if (cover.box.meets(box))
            meeting.insert(meeting.end(), cover.polygons.begin(), cover.polygons.end());
    }
    return meeting;
}

// Sums windings as the non-zero rule does: +1 for a polygon around the point with Clipper's outer
// orientation, -1 for one wound the other way. Inside a hole, 1 - 1 = 0 leaves the point
// uncovered. PointInPolygon gives -1 on an edge, which counts as inside here.
bool covered(const ClipperLib::IntPoint& point, const ClipperLib::Paths& polygons) {
    int winding = 0;
    for (const ClipperLib::Path& polygon : polygons) {
        if (ClipperLib::PointInPolygon(point, polygon) == 0) continue;
        winding += ClipperLib::Orientation(polygon) ? 1 : -1;
    }
    return winding != 0;
}

// What shows of `line` outside `polygons`. A closed line cut open is joined again where its
// first and last pieces meet at its start.
std::vector<PolylineMm> uncoveredPieces(const ClipperLib::Path& line,
                                        const ClipperLib::Paths& polygons) {
    ClipperLib::Clipper clipper;
    // The line goes in as open, which Clipper accepts for subjects only and returns through a
    // PolyTree, not as plain paths.
    clipper.AddPath(line, ClipperLib::ptSubject, false);
    clipper.AddPaths(polygons, ClipperLib::ptClip, true);
    ClipperLib::PolyTree tree;
    clipper.Execute(ClipperLib::ctDifference, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    ClipperLib::Paths pieces;
    ClipperLib::OpenPathsFromPolyTree(tree, pieces);
    const bool closed = line.size() > 2 && line.front() == line.back();
    // A square drawn from corner A and covered midway gives A..P and Q..A; these become Q..A..P,
    // with A kept once by the + 1. Without this the pen would lift at A although nothing hides the
    // line there.
    for (std::size_t i = 0; closed && i < pieces.size() && pieces.size() > 1; ++i) {
        if (pieces[i].back() != line.front()) continue;
        for (std::size_t j = 0; j < pieces.size(); ++j) {
            if (j == i || pieces[j].front() != line.front()) continue;
            pieces[i].insert(pieces[i].end(), pieces[j].begin() + 1, pieces[j].end());
            pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(j));
            break;
        }
        break;
    }
    std::vector<PolylineMm> shown;
    for (const ClipperLib::Path& piece : pieces) {
        if (piece.size() >= 2) shown.push_back(fromGrid(piece));
    }
    return shown;
}

// What shows of `lines` where none of `covers` lies over them.
std::vector<PolylineMm> uncovered(std::vector<PolylineMm> lines, const std::vector<Cover>& covers) {
    std::vector<PolylineMm> shown;
    for (PolylineMm& polyline : lines) {
        if (polyline.empty()) continue;
        const ClipperLib::Path line = toGrid(polyline);
        GridBox box;
        box.add(line);
        const ClipperLib::Paths over = coversMeeting(covers, box);
        // A line whose points share one grid point has no length, and clipping would return
        // nothing for it, so it is tested as a point.
        const bool dot = box.left == box.right && box.bottom == box.top;
        // Nothing lies over the line, so its own coordinates are kept rather than the grid-rounded
        // ones.
        if (over.empty()) {
            shown.push_back(std::move(polyline));
        } else if (dot) {
            if (!covered(line.front(), over)) shown.push_back(std::move(polyline));
        } else {
            for (PolylineMm& piece : uncoveredPieces(line, over)) shown.push_back(std::move(piece));
        }
    }
    return shown;
}

}  // namespace

DrawingMm paintedDrawing(const std::vector<Painted>& painted, const PaintingStyle& style,
                         std::size_t& budget) {
    // Back to front: each element meets the fills painted after it already gathered.
    std::vector<std::vector<PolylineMm>> drawn(painted.size());
    std::vector<std::size_t> hatchCount(painted.size(), 0);
    std::vector<Cover> covers;
    // The unsigned index is tested before it is decremented, so the body sees size - 1 down to 0
    // and an empty list is skipped.
    for (std::size_t i = painted.size(); i-- > 0;) {
        const Painted& element = painted[i];
        std::vector<PolylineMm> lines;
        if (style.hatch && element.fill)
            lines = hatchLines(*element.fill, style.spacing_mm, style.angle_deg, budget);
        if (style.occlude && !covers.empty()) lines = uncovered(std::move(lines), covers);
        // Counted after the cut, since cutting can split or drop hatch lines: ten lines with one
        // hidden and two split in two make 11, so indexes 0 to 10 take the fill's layer below.
        hatchCount[i] = lines.size();
        std::vector<PolylineMm> own = element.lines;
        if (style.occlude && !covers.empty()) own = uncovered(std::move(own), covers);
        lines.insert(lines.end(), std::make_move_iterator(own.begin()),
                     std::make_move_iterator(own.end()));
        drawn[i] = std::move(lines);
        // Added only after the element's own lines are cut, so a fill does not hide its own hatch
        // or stroke. It covers earlier elements even when hatching is off.
        if (style.occlude && element.fill) {
            Cover cover{polygonsOf(*element.fill), {}};
            cover.box = boxOf(cover.polygons);
            if (!cover.box.empty()) covers.push_back(std::move(cover));
        }
    }
    DrawingMm drawing;
    // Forward again, so that the paths come out in paint order.
    for (std::size_t i = 0; i < painted.size(); ++i) {
        const std::string& fillLayer =
            painted[i].fillLayer.empty() ? painted[i].layer : painted[i].fillLayer;
        for (std::size_t p = 0; p < drawn[i].size(); ++p) {
            drawing.paths.push_back(std::move(drawn[i][p]));
            drawing.layers.push_back(p < hatchCount[i] ? fillLayer : painted[i].layer);
        }
    }
    return drawing;
}

}  // namespace steptrace::convert
