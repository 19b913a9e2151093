// Glyph outlines of the installed fonts: a font chosen by family, weight and style as
// fontconfig matches it, and a run of text laid out as path data, advanced with kerning.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "convert/svg/svgpath.h"

namespace steptrace::convert::svg {

struct FontRequest {
    std::string family;  // a CSS font-family list, e.g. "'Liberation Sans', sans-serif"
    int weight = 400;    // CSS: 100 to 900
    bool italic = false;
    bool operator<(const FontRequest& other) const;
};

class OutlineFonts {
public:
    OutlineFonts();
    ~OutlineFonts();
    OutlineFonts(const OutlineFonts&) = delete;
    OutlineFonts& operator=(const OutlineFonts&) = delete;

    // Appends the outlines of `utf8` in the font that matches `request`, `size` user units to
    // the em, its first glyph's origin at `origin` on the baseline (Y down), to `out`, and
    // returns how far the pen moved. Returns a negative value when no font can be had (no
    // fontconfig match, or FreeType cannot load it): the caller draws the text otherwise. It
    // stops after the glyph that makes `out` hold more than `maxCommands`.
    double lay(const FontRequest& request, std::u32string_view text, double size, Vec origin,
               PathData& out, std::size_t maxCommands);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The code points of UTF-8 text; a malformed byte becomes U+FFFD.
std::u32string decodedUtf8(std::string_view utf8);

}  // namespace steptrace::convert::svg
