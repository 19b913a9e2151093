// Reading HPGL as plotting software writes it: the pen and its moves, P1/P2 and user scaling,
// circles, arcs, ticks, line types, and labels in a single-stroke font.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "convert/geometry.h"

namespace steptrace::convert {

inline constexpr double kHpglUnitsPerMm = 40.0;

// The pen-down paths of `text` in mm, from HPGL's (0, 0) with Y up; a pen lowered and raised
// without a move is a path of one point (a dot). Curves are cut into chords within
// `tolerance_mm` unless the file gives the chord angle. Commands that draw nothing and are
// ignored are named in `ignored`, with how often they came, as "PS (3)". Each path lies on the
// layer of its pen, "pen<n>" as `SP n` selects ("pen1" before any). Throws ConvertError naming
// the line and command of the first malformed or unsupported command; `source` names the file in
// that message.
DrawingMm readHpgl(std::string_view text, const std::string& source, double tolerance_mm,
                   std::vector<std::string>* ignored = nullptr);

}  // namespace steptrace::convert
