// Writing the plot files so that a failed or interrupted conversion leaves nothing behind.
#pragma once

#include <string>
#include <vector>

namespace steptrace::convert {

// Writes `text` to a temporary file beside `path` and renames it over `path`, so that `path`
// is either the whole new plot or untouched. A symlink stays a link: the file it leads to is
// replaced. Throws ConvertError when that fails, or when `path` is something other than a
// regular file (a device stays a device).
void writePlotFile(const std::string& path, const std::string& text);

struct PlotFileText {
    std::string path;
    std::string text;
};
// Several plot files, all or none: every one is written before any is renamed into place.
// Throws ConvertError.
void writePlotFiles(const std::vector<PlotFileText>& plots);

// The layer files of one conversion to `output`, all or none: every one is written before any
// is renamed into place. Then the layer files of an earlier conversion to `output` that this
// one did not write go, so that the folder holds exactly this drawing's layers. Throws
// ConvertError.
void writeLayerFiles(const std::string& output, const std::vector<PlotFileText>& layers);

// Throws ConvertError when `plotPath` names the file `drawingPath` (the same device and inode,
// whatever the names), so that a conversion never overwrites its own drawing.
void checkPlotIsNotTheDrawing(const std::string& plotPath, const std::string& drawingPath);

}  // namespace steptrace::convert
