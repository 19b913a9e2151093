// The converter as one call: a drawing file in, the plot text and its figures out. This is
// what steptrace-convert and the drawing window's "Import drawing…" use.
#pragma once

#include <string>

#include "convert/pipeline.h"

namespace steptrace::convert {

enum class DrawingFormat { Svg, Hpgl };

// The format by the file name's extension (any case); throws ConvertError for another one.
DrawingFormat drawingFormatOf(const std::string& path);

// Reads the SVG or HPGL file at `path` and converts it. Throws ConvertError with a one-line
// message for bad input, ConvertInternalError when the twin contradicts the plan. SVG needs
// a QGuiApplication.
ConvertedPlot convertDrawing(const std::string& path, const ConvertOptions& options);

}  // namespace steptrace::convert
