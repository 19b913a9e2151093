// A recorded path as a standalone SVG drawing: the headless tool's --svg and the drawing
// window's export both write it here.
//
// One SVG unit is one step, and +Y points up as on the plotter: the drawing is flipped by a
// transform, so the path data keeps the head's own coordinates.
#pragma once

#include <ostream>
#include <vector>

#include "plotter/pathrecorder.h"
#include "plotter/plottermodel.h"

namespace steptrace {

// Writes the travel area (0..width, 0..height), the pen-up travel dashed and the pen-down
// strokes solid, in a view that takes in the hard stops and the whole path.
void writePathSvg(std::ostream& out, const std::vector<PathVertex>& path,
                  const PlotterGeometry& geometry);

}  // namespace steptrace
