// How a drawing's filled areas are plotted.
#pragma once

namespace steptrace::convert {

// A fill plots as its edge, or as hatch lines across its area.
enum class FillMode { Outline, Hatch };

struct FillStyle {
    FillMode mode = FillMode::Outline;
    double spacing_mm = 0.5;  // between hatch lines, on the plot
    double angle_deg = 45.0;  // of hatch lines, anticlockwise from the drawing's X axis
};

}  // namespace steptrace::convert
