// Reading HPGL: IN, PU, PD, PA, PR and SP, at 40 plotter units per millimetre.
#pragma once

#include <string>
#include <string_view>

#include "convert/geometry.h"

namespace steptrace::convert {

inline constexpr double kHpglUnitsPerMm = 40.0;

// The pen-down polylines of `text`, from HPGL's (0, 0) with Y up. Pen changes (SP) are
// ignored. Throws ConvertError naming the line and command of the first malformed or
// unsupported command; `source` names the file in that message.
DrawingMm readHpgl(std::string_view text, const std::string& source);

}  // namespace steptrace::convert
