// The job of a drawing's layers: their plot files in order, each layer's pen named before it.
#pragma once

#include <string>
#include <vector>

#include "convert/qt/convertdrawing.h"

namespace steptrace::convert {

// Where the job of `output`'s layers goes: `output` with ".job" in place of ".mind".
std::string layerJobFileName(const std::string& output);

// The job's text: each layer's file (`files`, in the job's folder) after a pen change named
// after the layer (its colour or name, control characters blanked; "layer N" when that leaves
// nothing).
std::string layerJobText(const std::vector<LayerPlot>& layers,
                         const std::vector<std::string>& files, const std::string& drawing);

}  // namespace steptrace::convert
