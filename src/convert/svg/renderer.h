// Walking an SVG document as a renderer paints it, collecting what it paints as paths on the
// page: viewports, groups, use and symbols, switch, style, visibility, clipping and markers.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "convert/pipeline.h"
#include "convert/svg/clipregion.h"
#include "convert/svg/document.h"
#include "convert/svg/svgpath.h"

namespace steptrace::convert::svg {

// One painted outline: a stroke's centreline, or a fill's edge (its open subpaths closed).
struct PaintedPath {
    PathData path;  // page millimetres, X right and Y down from the page's top-left corner
    bool filled = false;
    bool evenOdd = false;  // the fill rule
    bool stroked = false;
    std::vector<double> dashes;  // the stroke's, page millimetres; empty for a solid line
    double dashOffset = 0.0;
    std::string layer;      // the Inkscape layer's name, else the pen's colour "#rrggbb"
    std::string fillLayer;  // the same for a hatched fill (the fill's colour); empty: `layer`
    std::vector<std::shared_ptr<const ClipRegion>> clips;  // shown only inside all of them
};

struct Page {
    std::optional<double> width_mm, height_mm;  // none when the document gives no size
};

struct Rendered {
    Page page;
    std::vector<PaintedPath> paths;
};

// Throws ConvertError naming `path` and the line for what cannot be plotted as a renderer
// draws it (masks, patterns, filters and images that would paint), and for documents that
// would make too much work. A use that closes a cycle draws nothing; the rest draws.
Rendered render(const Document& document, const std::string& path, TextStyle text);

}  // namespace steptrace::convert::svg
