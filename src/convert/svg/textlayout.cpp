// Text is laid out a run at a time: characters of one span between two given positions. Each
// chunk (from the start, or from a character given its own x) is moved along its line by
// text-anchor once its width is known.
#include "convert/svg/textlayout.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/converterror.h"
#include "convert/strokefont.h"
#include "convert/svg/numbers.h"
#include "text/messages.h"

namespace steptrace::convert::svg {

namespace {

// The positions one element gives its characters, and how many of them it has placed.
struct Positions {
    std::vector<double> x, y, dx, dy;
    std::size_t next = 0;
};

Positions positionsOf(const Element& element) {
    return {numberList(element.attribute("x")), numberList(element.attribute("y")),
            numberList(element.attribute("dx")), numberList(element.attribute("dy"))};
}

// CSS weights run from 1 to 1000; a drawing's number may lie far outside an int.
int cssWeight(double weight) {
    return static_cast<int>(std::clamp(std::isnan(weight) ? 400.0 : weight, 1.0, 1000.0));
}

FontRequest fontRequestOf(const Style& style) {
    FontRequest request;
    request.family = property(style, "font-family", "Times New Roman");
    const std::string_view weight = property(style, "font-weight", "normal");
    request.weight = weight == "bold" || weight == "bolder" ? 700
                     : weight == "lighter"                  ? 300
                                                            : cssWeight(number(weight, 400));
    const std::string_view slant = property(style, "font-style", "normal");
    request.italic = slant == "italic" || slant == "oblique";
    return request;
}

// The commands the run makes in the single-stroke font.
std::size_t strokeCommands(const std::u32string& run) {
    const StrokeFont& font = StrokeFont::standard();
    std::size_t commands = 0;
    for (const char32_t c : run) {
        const StrokeGlyph* glyph = c < 0x80 ? font.glyph(static_cast<char>(c)) : nullptr;
        if (glyph == nullptr) continue;
        for (const auto& stroke : glyph->strokes)
            commands += stroke.size() == 1 ? 2 : stroke.size();
    }
    return commands;
}

// The run in the single-stroke font, capitals about 0.7 em high; returns its advance. It stops
// once `out` holds more than `maxCommands`.
double layStrokes(const std::u32string& run, double size, Vec origin, PathData& out,
                  std::size_t maxCommands) {
    const StrokeFont& font = StrokeFont::standard();
    const double unit = size * 0.7 / StrokeFont::kCapHeight;
    double penX = origin.x;
    for (const char32_t c : run) {
        const StrokeGlyph* glyph = c < 0x80 ? font.glyph(static_cast<char>(c)) : nullptr;
        if (glyph == nullptr) continue;
        for (const auto& stroke : glyph->strokes) {
            for (std::size_t i = 0; i < stroke.size(); ++i) {
                const Vec at{penX + (stroke[i].x - glyph->left) * unit,
                             origin.y - stroke[i].y * unit};
                out.push_back({i == 0 ? PathOp::Move : PathOp::Line, {at}});
            }
            if (stroke.size() == 1) out.push_back({PathOp::Close, {}});
        }
        penX += (glyph->right - glyph->left) * unit;
        if (out.size() > maxCommands) break;
    }
    return penX - origin.x;
}

class TextWriter {
public:
    TextWriter(TextHost& host, TextStyle style, std::string_view anchor)
        : host_(host), style_(style), anchor_(anchor) {}

    // Lays out the characters of `element` and of its spans, in document order.
    void lay(const Element& element, const Context& context) {
        // Each character may be a glyph: all are counted before the first is laid out.
        std::size_t glyphs = 0;
        for (const Element::Piece& piece : element.content) glyphs += glyphsIn(piece);
        host_.spendGlyphs(element, glyphs);
        positions_.push_back(positionsOf(element));
        std::u32string run;
        const auto flush = [&] {
            if (!run.empty()) layRun(run, context);
            run.clear();
        };
        for (const Element::Piece& piece : element.content) {
            if (piece.span != nullptr) {
                flush();
                const Element& span = *piece.span;
                if (span.name != "tspan" && span.name != "a") continue;
                const std::optional<Context> inner = host_.enterSpan(span, context);
                if (!inner) continue;
                lay(span, *inner);
                continue;
            }
            for (const char32_t c : decodedUtf8(piece.characters)) {
                const bool space = c == U' ' || c == U'\t' || c == U'\n' || c == U'\r';
                if (space) {
                    pendingSpace_ = started_;
                    continue;
                }
                if (pendingSpace_) {
                    pendingSpace_ = false;
                    placeCharacter(U' ', run, flush, context);
                }
                started_ = true;
                placeCharacter(c, run, flush, context);
            }
        }
        flush();
        positions_.pop_back();
    }

    // Moves the chunk's runs by its anchor and puts them on the page.
    void closeChunk(const Context& context) {
        const double width = pen_.x - chunkStart_;
        const double shift = anchor_ == "middle" ? -width / 2 : anchor_ == "end" ? -width : 0.0;
        for (PaintedPath& painted : chunk_) {
            painted.path =
                transformed(std::move(painted.path), context.ctm * Affine::translate(shift, 0));
            host_.emit(std::move(painted));
        }
        chunk_.clear();
    }

private:
    // Adds `c` to the run, first starting a new run where an element gives it a position.
    template <typename Flush>
    void placeCharacter(char32_t c, std::u32string& run, const Flush& flush,
                        const Context& context) {
        const auto given = [&](std::vector<double> Positions::*list) -> std::optional<double> {
            for (auto p = positions_.rbegin(); p != positions_.rend(); ++p) {
                if (p->next < ((*p).*list).size()) return ((*p).*list)[p->next];
            }
            return std::nullopt;
        };
        const std::optional<double> x = given(&Positions::x), y = given(&Positions::y),
                                    dx = given(&Positions::dx), dy = given(&Positions::dy);
        if (x || y || dx || dy) {
            flush();
            if (x) {
                closeChunk(context);
                pen_.x = *x;
                chunkStart_ = *x;
            }
            if (y) pen_.y = *y;
            pen_.x += dx.value_or(0);
            pen_.y += dy.value_or(0);
        }
        for (Positions& p : positions_) ++p.next;
        run += c;
    }

    // Draws the run at the pen in the span's font and paint, and moves the pen past it.
    void layRun(const std::u32string& run, const Context& context) {
        const double size = context.lengths.fontSize;
        PaintedPath painted;
        double advance = -1.0;
        if (style_ == TextStyle::Outline) {
            advance = host_.fonts().lay(fontRequestOf(context.style), run, size, pen_, painted.path,
                                        host_.commandsLeft());
        }
        // Without a font to be had, the single-stroke font draws the run.
        const bool outlined = advance >= 0;
        if (!outlined) {
            // The single-stroke font's glyphs are known: the run is counted before it is laid.
            const std::size_t commands = strokeCommands(run);
            if (commands > host_.commandsLeft())
                throw ConvertError(messages::drawingTooManyPoints(kMaxPoints));
            painted.path.reserve(commands);
            advance = layStrokes(run, size, pen_, painted.path, host_.commandsLeft());
        }
        host_.spendCommands(painted.path.size());
        pen_.x += advance;
        if (painted.path.empty()) return;
        const std::optional<TextHost::TextPaint> paint = host_.textPaint(context);
        if (!paint) return;
        painted.layer = paint->layer;
        // A glyph's outline is filled and stroked as a shape is; the single-stroke font's
        // strokes are lines whatever paints them.
        painted.filled = outlined && paint->filled;
        painted.stroked = !outlined || paint->stroked;
        painted.clips = context.clips;
        chunk_.push_back(std::move(painted));
    }

    TextHost& host_;
    TextStyle style_;
    std::string_view anchor_;
    Vec pen_;  // user units
    double chunkStart_ = 0.0;
    std::vector<PaintedPath> chunk_;  // user units, not yet anchored
    bool pendingSpace_ = false, started_ = false;
    std::vector<Positions> positions_;  // of the element and the spans around the character
};

}  // namespace

std::size_t glyphsIn(const Element::Piece& piece) {
    return static_cast<std::size_t>(
        std::count_if(piece.characters.begin(), piece.characters.end(),
                      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void layOutText(const Element& element, const Context& context, TextStyle style, TextHost& host) {
    TextWriter writer(host, style, property(context.style, "text-anchor", "start"));
    writer.lay(element, context);
    writer.closeChunk(context);
}

}  // namespace steptrace::convert::svg
