// From what a drawing paints, in paint order, to the lines a pen draws: fills hatched, and what
// a later fill covers cut away.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "convert/fillarea.h"
#include "convert/geometry.h"

namespace steptrace::convert {

// One painted element: the area it fills, then the lines of its stroke and fill edges on top.
struct Painted {
    std::optional<FillArea> fill;
    std::vector<PolylineMm> lines;
    std::string layer;
    std::string fillLayer;  // of its hatch; empty: `layer`
};

struct PaintingStyle {
    bool hatch = false;       // fills are hatched
    double spacing_mm = 0.5;  // between hatch lines, in the drawing's millimetres
    double angle_deg = 45.0;  // of hatch lines, anticlockwise from X
    bool occlude = false;     // a fill hides what earlier elements drew under it
};

// The paths of `painted` in paint order, each element's hatch (in its fill's layer) before its
// lines (in its layer). Points are spent from `budget`; throws ConvertError when it runs out.
DrawingMm paintedDrawing(const std::vector<Painted>& painted, const PaintingStyle& style,
                         std::size_t& budget);

}  // namespace steptrace::convert
