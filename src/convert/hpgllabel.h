// Laying out HPGL labels and user-defined characters as strokes in plotter units.
#pragma once

#include <string_view>
#include <vector>

#include "convert/strokefont.h"

namespace steptrace::convert {

using PlotterPath = std::vector<FontPoint>;  // plotter units; a single point is a dot

// What DI/DR, SI/SR, SL, ES and LO have set, resolved to plotter units.
struct LabelStyle {
    double width = 75.0;      // character body width (the cell is 1.5 times as wide)
    double height = 108.0;    // cap height (a line is twice as high)
    double directionX = 1.0;  // the baseline's unit direction
    double directionY = 0.0;
    double slant = 0.0;        // tangent of the slant angle (SL)
    double extraSpaces = 0.0;  // ES: more space per character, in cells
    double extraLines = 0.0;   // ES: more space per line, in lines
    int origin = 1;            // LO: 1..9, or 11..19 set off by half a character
};

struct LaidOut {
    std::vector<PlotterPath> strokes;
    FontPoint end;  // where the pen stands after the label
};

// `text` drawn in `font` from `at`: each character centred in its cell; CR returns to the
// label's start, LF moves down a line, BS back a cell, other control characters draw nothing.
LaidOut layOutLabel(std::string_view text, FontPoint at, const LabelStyle& style,
                    const StrokeFont& font);

// One user-defined character: `strokes` in its grid (4 units to the body's width, 8 to its
// height, from the cell's bottom left), drawn at `at`; the pen then stands one cell further.
LaidOut layOutUserCharacter(const std::vector<PlotterPath>& strokes, FontPoint at,
                            const LabelStyle& style);

}  // namespace steptrace::convert
