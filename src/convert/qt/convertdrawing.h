// The converter as one call: a drawing file in, the plot text and its figures out. This is
// what steptrace-convert and the drawing window's "Import drawing…" use.
#pragma once

#include <string>
#include <vector>

#include "convert/pipeline.h"

namespace steptrace::convert {

enum class DrawingFormat { Svg, Hpgl };

// The format by the file name's extension (any case); throws ConvertError for another one.
DrawingFormat drawingFormatOf(const std::string& path);

// Reads the SVG or HPGL file at `path` and converts it. Throws ConvertError with a one-line
// message for bad input, ConvertInternalError when the twin contradicts the plan. SVG needs
// a QGuiApplication.
// With `options.layer`, only that layer is converted (and placed).
ConvertedPlot convertDrawing(const std::string& path, const ConvertOptions& options);

struct LayerPlot {
    std::string name;  // the pen colour ("#rrggbb"), or HPGL's "pen<n>"
    ConvertedPlot converted;
};

// One plot per layer, in the order the layers are first drawn. The whole drawing is placed
// once, so every plot starts at the same point of the paper and the layers register when they
// are run one after another.
std::vector<LayerPlot> convertLayers(const std::string& path, const ConvertOptions& options);

}  // namespace steptrace::convert
