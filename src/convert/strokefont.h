// A single-stroke font: the Hershey glyphs of Debian's hershey-fonts-data, as strokes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace steptrace::convert {

// A point in font units: X to the right from the glyph's origin, Y up from the baseline.
struct FontPoint {
    double x = 0.0;
    double y = 0.0;
};

struct StrokeGlyph {
    double left = 0.0;   // the glyph's extent either side of its origin, in font units
    double right = 0.0;  // (the advance is right - left)
    std::vector<std::vector<FontPoint>> strokes;  // each drawn pen down; a single point is a dot
};

// The printable ASCII characters of one Hershey font file (.jhf), in font units: capitals
// stand kCapHeight units above the baseline.
class StrokeFont {
public:
    static constexpr double kCapHeight = 21.0;

    // Reads the .jhf file at `path`; throws ConvertError when it cannot be read or parsed.
    static StrokeFont fromFile(const std::string& path);
    // The simplex sans-serif font (futural.jhf) of hershey-fonts-data, read once.
    static const StrokeFont& standard();

    // The glyph of `c`, or nullptr for a character the font lacks (below ' ' or above '~').
    const StrokeGlyph* glyph(char c) const;

private:
    std::vector<StrokeGlyph> glyphs_;  // ' ' onwards
};

// The folder hershey-fonts-data installs its fonts into.
inline constexpr std::string_view kHersheyFontFolder = "/usr/share/hershey-fonts";

}  // namespace steptrace::convert
