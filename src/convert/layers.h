// A drawing's layers: one plot per pen, all from the same start.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "convert/geometry.h"

namespace steptrace::convert {

// The layers' names in the order they are first drawn.
std::vector<std::string> layerNamesOf(const DrawingMm& drawing);

// The paths of layer `name` only; throws ConvertError naming `source` and the layers there
// are when the drawing has no such layer.
DrawingMm layerOf(const DrawingMm& drawing, const std::string& name, const std::string& source);

// `name` as a part of a file name: letters, digits, '-' and '_' kept, others dropped.
std::string fileNamePart(const std::string& name);

// The plot file of layer number `n` (from 1) named `name`: OUT-<n>-<name>.mind beside
// `output` (OUT is `output` without its ".mind").
std::string layerFileName(const std::string& output, std::size_t n, const std::string& name);

// Removes the layer files of an earlier conversion to `output` (regular files named as
// layerFileName names them) that are not among `written`. What cannot be removed stays.
void removeOtherLayerFiles(const std::string& output, const std::vector<std::string>& written);

}  // namespace steptrace::convert
