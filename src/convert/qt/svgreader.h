// Reading SVG with Qt SVG: the drawn outlines of every visible element, in millimetres.
#pragma once

#include <string>

#include "convert/geometry.h"
#include "convert/pipeline.h"

namespace steptrace::convert {

// The outlines of everything `path` draws (stroked or filled), curves flattened within
// `options.tolerance_mm` of the plotted size, from the page's lower-left corner with Y up.
// Units follow the document's width, height and viewBox at 96 px per inch; lines beyond the
// page are cut off at its edge. Needs a
// QGuiApplication (text needs fonts). Throws ConvertError for an unreadable or malformed file,
// naming the line, and, before any curve is flattened, for a drawing beyond a plot's reach.
DrawingMm readSvg(const std::string& path, const ConvertOptions& options);

}  // namespace steptrace::convert
