// Writing a recorded path as SVG.
#include "plotter/pathsvg.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace steptrace {

namespace {

// The path data of the pieces drawn with the pen as `penDown`: one subpath per run of such
// pieces, in the head's coordinates ("M4000 3000L4051 3000L4051 3051").
std::string pathData(const std::vector<PathVertex>& path, bool penDown) {
    std::string data;
    bool open = false;  // the last piece written ends at the vertex before this one
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (path[i].penDown != penDown) {
            open = false;
            continue;
        }
        if (!open) {
            data += 'M' + std::to_string(path[i - 1].x) + ' ' + std::to_string(path[i - 1].y);
            open = true;
        }
        data += 'L' + std::to_string(path[i].x) + ' ' + std::to_string(path[i].y);
    }
    return data;
}

}  // namespace

void writePathSvg(std::ostream& out, const std::vector<PathVertex>& path,
                  const PlotterGeometry& geometry) {
    // In steps: the hard stops, widened to any vertex outside them (a start set outside the
    // travel area).
    std::int64_t minX = -kHardStopOvertravel;
    std::int64_t minY = -kHardStopOvertravel;
    std::int64_t maxX = std::int64_t{geometry.width} + kHardStopOvertravel;
    std::int64_t maxY = std::int64_t{geometry.height} + kHardStopOvertravel;
    for (const PathVertex& vertex : path) {
        minX = std::min<std::int64_t>(minX, vertex.x);
        minY = std::min<std::int64_t>(minY, vertex.y);
        maxX = std::max<std::int64_t>(maxX, vertex.x);
        maxY = std::max<std::int64_t>(maxY, vertex.y);
    }
    const std::int64_t width = maxX - minX;
    const std::int64_t height = maxY - minY;
    // The transform maps y to height - y; the view box is given in the flipped coordinates.
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << width
        << "\" height=\"" << height << "\" viewBox=\"" << minX << ' '
        << std::int64_t{geometry.height} - maxY << ' ' << width << ' ' << height << "\">\n"
        << "<g transform=\"matrix(1 0 0 -1 0 " << geometry.height
        << ")\" fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n"
        << "<rect class=\"travel-area\" x=\"0\" y=\"0\" width=\"" << geometry.width
        << "\" height=\"" << geometry.height
        << "\" stroke=\"#a0a0a0\" stroke-width=\"1\" vector-effect=\"non-scaling-stroke\"/>\n";
    // Pen-up travel first, so that the strokes lie on top of it.
    if (const std::string travel = pathData(path, false); !travel.empty()) {
        out << "<path class=\"pen-up\" d=\"" << travel
            << "\" stroke=\"#6a8cc8\" stroke-width=\"1\" stroke-dasharray=\"6 4\" "
               "vector-effect=\"non-scaling-stroke\"/>\n";
    }
    if (const std::string strokes = pathData(path, true); !strokes.empty()) {
        out << "<path class=\"pen-down\" d=\"" << strokes
            << "\" stroke=\"#000000\" stroke-width=\"1.5\" "
               "vector-effect=\"non-scaling-stroke\"/>\n";
    }
    out << "</g>\n</svg>\n";
}

}  // namespace steptrace
