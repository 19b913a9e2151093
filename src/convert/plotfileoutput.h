// Writing the plot file so that a failed conversion leaves nothing behind.
#pragma once

#include <string>

namespace steptrace::convert {

// Writes `text` to a temporary file beside `path` and renames it over `path`, so that `path`
// is either the whole new plot or untouched. Throws ConvertError when that fails.
void writePlotFile(const std::string& path, const std::string& text);

// Throws ConvertError when `plotPath` names the file `drawingPath` (the same device and inode,
// whatever the names), so that a conversion never overwrites its own drawing.
void checkPlotIsNotTheDrawing(const std::string& plotPath, const std::string& drawingPath);

}  // namespace steptrace::convert
