// SVG text laid out a run at a time, in the outline fonts or the single-stroke font.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "convert/pipeline.h"
#include "convert/svg/drawcontext.h"
#include "convert/svg/outlinefont.h"
#include "convert/svg/renderer.h"

namespace steptrace::convert::svg {

// What the document walk lends the text layout: its spans' contexts, its budgets, its paint and
// its output.
class TextHost {
public:
    // How text in a context is painted; none when it is not painted at all.
    struct TextPaint {
        bool filled = false;
        bool stroked = false;
        std::string layer;
    };

    virtual std::optional<TextPaint> textPaint(const Context& context) = 0;
    // The context of a <tspan> or <a> inside the text, or none when it draws nothing.
    virtual std::optional<Context> enterSpan(const Element& span, const Context& parent) = 0;
    virtual void spendGlyphs(const Element& element, std::size_t glyphs) = 0;
    virtual std::size_t commandsLeft() const = 0;
    virtual void spendCommands(std::size_t commands) = 0;
    virtual OutlineFonts& fonts() = 0;
    // A path of the text, in page millimetres.
    virtual void emit(PaintedPath painted) = 0;

protected:
    ~TextHost() = default;
};

// The characters of a piece of text, each of which may be a glyph.
std::size_t glyphsIn(const Element::Piece& piece);

// Lays out the <text> `element`, drawn in `context`, and emits its paths through `host`.
void layOutText(const Element& element, const Context& context, TextStyle style, TextHost& host);

}  // namespace steptrace::convert::svg
