// Reading Hershey .jhf files: per glyph a number, a count of coordinate pairs, and the pairs as
// letters around 'R' (the first pair is the left and right extent, " R" lifts the pen).
#include "convert/strokefont.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "convert/converterror.h"
#include "text/messages.h"

namespace steptrace::convert {

namespace {

// Turns the text of a font file into glyphs that are looked up by character. The parser walks the
// text once, front to back, and each glyph starts where the one before ended, so a wrong count in
// one would shift all that follow. Nothing in the file is matched to a character: the first glyph
// is taken as the space and the rest follow in ASCII order. Whatever does not parse ends the
// reading with a ConvertError that names the path and line.
constexpr char kFirstChar = ' ';
constexpr char kLastChar = '~';
constexpr double kBaseline = 9.0;  // the file's Y of the baseline (capitals rise to -12)

class JhfParser {
public:
    // The path is held by reference, for messages only, so the caller's string must outlive the
    // parser.
    JhfParser(std::string text, const std::string& path) : text_(std::move(text)), path_(path) {}

    // Steps over line breaks before it looks, so trailing ones do not pass for another glyph.
    bool atEnd() {
        while (at_ < text_.size() && (text_[at_] == '\n' || text_[at_] == '\r')) next();
        return at_ >= text_.size();
    }

    StrokeGlyph glyph() {
        take(5);  // the glyph's number in Hershey's catalogue
        const std::string countText = take(3);
        int pairs = 0;
        try {
            // stoi skips the blanks that pad the three columns, so "  9" reads as 9.
            pairs = std::stoi(countText);
        } catch (const std::exception&) {
            fail("'" + countText + "' is not a count of coordinate pairs");
        }
        if (pairs < 1) fail("a glyph without its extent");
        StrokeGlyph glyph;
        const auto [left, right] = pair();
        glyph.left = left;
        glyph.right = right;
        bool penUp = true;
        // The count includes the extent pair read above, so the loop starts at 1.
        for (int i = 1; i < pairs; ++i) {
            if (peekPenUp()) {
                pair();
                penUp = true;
                continue;
            }
            const auto [x, y] = pair();
            // A stroke is opened only when a point follows the lift, so repeated or trailing lifts
            // leave no empty stroke, and back() below has one to add to.
            if (penUp) glyph.strokes.emplace_back();
            glyph.strokes.back().push_back({x, kBaseline - y});  // the file's Y grows downwards
            penUp = false;
        }
        return glyph;
    }

private:
    // Moves on one character; a line break inside a glyph continues it.
    void next() {
        if (text_[at_] == '\n') ++line_;
        ++at_;
    }

    char character() {
        while (at_ < text_.size() && (text_[at_] == '\n' || text_[at_] == '\r')) next();
        if (at_ >= text_.size()) fail("the file ends inside a glyph");
        const char c = text_[at_];
        next();
        return c;
    }

    std::string take(int count) {
        std::string taken;
        for (int i = 0; i < count; ++i) taken += character();
        return taken;
    }

    bool peekPenUp() {
        while (at_ < text_.size() && (text_[at_] == '\n' || text_[at_] == '\r')) next();
        return at_ + 1 < text_.size() && text_[at_] == ' ' && text_[at_ + 1] == 'R';
    }

    std::pair<double, double> pair() {
        const char x = character();
        const char y = character();
        // Each letter's distance from 'R' is its value: 'M' gives -5 and 'F' gives -12, which as a
        // Y becomes 9 + 12 = 21, the cap height.
        return {static_cast<double>(x - 'R'), static_cast<double>(y - 'R')};
    }

    [[noreturn]] void fail(const std::string& detail) const {
        throw ConvertError(messages::malformedDrawing(path_, line_, detail));
    }

    std::string text_;
    const std::string& path_;
    std::size_t at_ = 0;
    std::int64_t line_ = 1;
};

}  // namespace

StrokeFont StrokeFont::fromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ConvertError(messages::cannotReadDrawing(path, std::strerror(errno)));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    JhfParser parser(std::move(text), path);
    StrokeFont font;
    // Reads at most 95 glyphs, ' ' to '~'; anything after them in the file is ignored.
    while (!parser.atEnd() &&
           font.glyphs_.size() <= static_cast<std::size_t>(kLastChar - kFirstChar)) {
        font.glyphs_.push_back(parser.glyph());
    }
    return font;
}

const StrokeFont& StrokeFont::standard() {
    // Built on the first call. If the reading throws, the static stays unset and the next call
    // tries again.
    static const StrokeFont font = fromFile(std::string(kHersheyFontFolder) + "/futural.jhf");
    return font;
}

const StrokeGlyph* StrokeFont::glyph(char c) const {
    if (c < kFirstChar || c > kLastChar) return nullptr;
    const std::size_t index = static_cast<std::size_t>(c - kFirstChar);
    // A file with fewer glyphs leaves the last characters without one. The pointer leads into this
    // font and is valid only while the font lives.
    return index < glyphs_.size() ? &glyphs_[index] : nullptr;
}

}  // namespace steptrace::convert
