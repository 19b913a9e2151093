// SVG lengths in user units: px, mm, cm, in, pt, pc, em, ex and percentages.
#pragma once

#include <optional>
#include <string_view>

namespace steptrace::convert::svg {

inline constexpr double kPxPerMm = 96.0 / 25.4;

// What a percentage is of: the viewport's width, its height, or its normalised diagonal.
enum class LengthAxis { X, Y, Other };

struct LengthContext {
    double viewportWidth = 100.0;  // user units
    double viewportHeight = 100.0;
    double fontSize = 12.0;  // user units, for em and ex
};

// The length `text` in user units; none when it is not a length.
std::optional<double> parseLength(std::string_view text, LengthAxis axis,
                                  const LengthContext& context);

// A percentage as its fraction ("50%" is 0.5), or a plain number as itself; none otherwise.
std::optional<double> parseNumberOrPercent(std::string_view text);

}  // namespace steptrace::convert::svg
