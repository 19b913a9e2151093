// Reading SVG with Qt SVG: the drawn outlines of every visible element, in millimetres.
#pragma once

#include <string>

#include "convert/geometry.h"

namespace steptrace::convert {

// The outlines of everything `path` draws (stroked or filled), curves flattened within
// `tolerance_mm`, from the page's lower-left corner with Y up. Units follow the document's
// width, height and viewBox at 96 px per inch. Needs a QGuiApplication (text needs fonts).
// Throws ConvertError for an unreadable or malformed file, naming the line.
DrawingMm readSvg(const std::string& path, double tolerance_mm);

}  // namespace steptrace::convert
