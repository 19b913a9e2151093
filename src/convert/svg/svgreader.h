// Reading SVG: the outlines of everything a renderer paints, in millimetres.
#pragma once

#include <string>

#include "convert/geometry.h"
#include "convert/pipeline.h"

namespace steptrace::convert {

// The outlines of everything the SVG file at `path` paints (stroked or filled), curves
// flattened within `options.tolerance_mm` of the plotted size, from the page's lower-left
// corner with Y up. Units follow the document's width, height and viewBox at 96 px per inch;
// lines beyond the page are cut off at its edge. Throws ConvertError for an unreadable or
// malformed file and for what would not be plotted as a renderer draws it, naming the line,
// and, before any curve is flattened, for a drawing beyond a plot's reach.
DrawingMm readSvg(const std::string& path, const ConvertOptions& options);

// The same for the SVG text `bytes`; `path` names it in messages.
DrawingMm readSvgText(std::string_view bytes, const std::string& path,
                      const ConvertOptions& options);

}  // namespace steptrace::convert
