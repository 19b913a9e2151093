// Label layout: a character cell of 1.5 body widths by 2 cap heights along the label's
// direction, the glyph scaled from font units to the body and slanted.
#include "convert/hpgllabel.h"

#include <algorithm>

namespace steptrace::convert {

namespace {

constexpr double kCellWidths = 1.5;   // a cell is this many body widths wide
constexpr double kLineHeights = 2.0;  // a line is this many cap heights high
// The body of a capital in the simplex font spans 16 of its units (its extent adds a unit of
// side bearing either way).
constexpr double kFontBodyWidth = 16.0;
constexpr double kGridWidth = 4.0;  // a user-defined character's body, in grid units
constexpr double kGridHeight = 8.0;

// Places points given in the label's own frame (X along the baseline, Y up from it).
class Frame {
public:
    Frame(FontPoint origin, const LabelStyle& style) : origin_(origin), style_(style) {}

    FontPoint place(double x, double y) const {
        const double slanted = x + y * style_.slant;
        return {origin_.x + slanted * style_.directionX - y * style_.directionY,
                origin_.y + slanted * style_.directionY + y * style_.directionX};
    }

private:
    FontPoint origin_;
    const LabelStyle& style_;
};

double cellWidth(const LabelStyle& style) {
    return style.width * kCellWidths * (1.0 + style.extraSpaces);
}

double lineHeight(const LabelStyle& style) {
    return style.height * kLineHeights * (1.0 + style.extraLines);
}

// The label's origin against the pen for LO: the longest line's length and the first line's
// cap height are divided as the origin asks.
FontPoint originOffset(std::string_view text, const LabelStyle& style) {
    int longest = 0, current = 0;
    for (const char c : text) {
        if (c == '\r' || c == '\n') {
            current = 0;
        } else if (c == '\b') {
            current = std::max(0, current - 1);
        } else if (static_cast<unsigned char>(c) >= ' ') {
            longest = std::max(longest, ++current);
        }
    }
    const double length =
        longest == 0 ? 0.0 : longest * cellWidth(style) - (kCellWidths - 1.0) * style.width;
    const int position = style.origin > 10 ? style.origin - 10 : style.origin;
    const int column = (position - 1) / 3;  // 0 left, 1 centre, 2 right
    const int row = (position - 1) % 3;     // 0 bottom, 1 centre, 2 top
    FontPoint offset{-length * column / 2.0, -style.height * row / 2.0};
    if (style.origin > 10) {
        offset.x += style.width / 2.0 * (1 - column);
        offset.y += style.height / 2.0 * (1 - row);
    }
    return offset;
}

}  // namespace

LaidOut layOutLabel(std::string_view text, FontPoint at, const LabelStyle& style,
                    const StrokeFont& font) {
    const Frame frame(at, style);
    const FontPoint offset = originOffset(text, style);
    const double scaleX = style.width / kFontBodyWidth;
    const double scaleY = style.height / StrokeFont::kCapHeight;
    LaidOut out;
    double cellX = offset.x;
    double lineY = offset.y;
    for (const char c : text) {
        if (c == '\r') {
            cellX = offset.x;
        } else if (c == '\n') {
            lineY -= lineHeight(style);
        } else if (c == '\b') {
            cellX -= cellWidth(style);
        } else if (const StrokeGlyph* glyph = font.glyph(c)) {
            const double left =
                cellX + (style.width * kCellWidths - (glyph->right - glyph->left) * scaleX) / 2.0;
            for (const std::vector<FontPoint>& stroke : glyph->strokes) {
                PlotterPath& path = out.strokes.emplace_back();
                for (const FontPoint& p : stroke) {
                    path.push_back(
                        frame.place(left + (p.x - glyph->left) * scaleX, lineY + p.y * scaleY));
                }
            }
            cellX += cellWidth(style);
        }
    }
    out.end = frame.place(cellX, lineY);
    return out;
}

LaidOut layOutUserCharacter(const std::vector<PlotterPath>& strokes, FontPoint at,
                            const LabelStyle& style) {
    const Frame frame(at, style);
    const double unitX = style.width / kGridWidth;
    const double unitY = style.height / kGridHeight;
    LaidOut out;
    for (const PlotterPath& stroke : strokes) {
        PlotterPath& path = out.strokes.emplace_back();
        for (const FontPoint& p : stroke) path.push_back(frame.place(p.x * unitX, p.y * unitY));
    }
    out.end = frame.place(cellWidth(style), 0.0);
    return out;
}

}  // namespace steptrace::convert
