// Fonts found through fontconfig and read with FreeType: each glyph's outline in font units,
// scaled to the em size and placed on the pen's baseline.
#include "convert/svg/outlinefont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <map>
#include <tuple>
#include <vector>

namespace steptrace::convert::svg {

// Finds an installed font for a request and turns text into path data with its glyphs. lay asks
// Impl::face for a FreeType face, which is looked up through fontconfig once and then kept, and
// walks the code points with a pen. FreeType hands each outline to the four callbacks, which
// append commands through an OutlineSink that maps font units to user units. The ordering by
// family, weight and style is what lets requests serve as keys of the face map.
bool FontRequest::operator<(const FontRequest& other) const {
    return std::tie(family, weight, italic) < std::tie(other.family, other.weight, other.italic);
}

namespace {

// The family names of a CSS list, quotes and spaces around them taken off.
std::vector<std::string> familiesOf(std::string_view list) {
    std::vector<std::string> families;
    std::size_t start = 0;
    // The bound lets `start` equal the size, so an empty piece after a trailing comma is looked at
    // too and dropped as an empty name. The step to comma + 1 after the last piece ends the loop.
    while (start <= list.size()) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string_view::npos) comma = list.size();
        std::string_view name = list.substr(start, comma - start);
        while (!name.empty() &&
               (name.front() == ' ' || name.front() == '\'' || name.front() == '"'))
            name.remove_prefix(1);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\'' || name.back() == '"'))
            name.remove_suffix(1);
        if (!name.empty()) families.emplace_back(name);
        start = comma + 1;
    }
    return families;
}

// Collects an outline as path data: font units, Y up, mapped by `map`.
struct OutlineSink {
    PathData* out;
    Affine map;
    // The current point in font units, before `map` is applied; conicTo needs it as the start of
    // its curve.
    Vec last;
    bool open = false;
};

Vec fromFt(const FT_Vector* v) {
    return {static_cast<double>(v->x), static_cast<double>(v->y)};
}

int moveTo(const FT_Vector* to, void* user) {
    auto& sink = *static_cast<OutlineSink*>(user);
    // FreeType does not announce the end of a contour, so the start of the next one closes the one
    // before. lay closes the last.
    if (sink.open) sink.out->push_back({PathOp::Close, {}});
    sink.last = fromFt(to);
    sink.out->push_back({PathOp::Move, {sink.map.apply(sink.last)}});
    sink.open = true;
    // Zero tells FT_Outline_Decompose to go on; another value would stop it.
    return 0;
}

int lineTo(const FT_Vector* to, void* user) {
    auto& sink = *static_cast<OutlineSink*>(user);
    sink.last = fromFt(to);
    sink.out->push_back({PathOp::Line, {sink.map.apply(sink.last)}});
    return 0;
}

int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto& sink = *static_cast<OutlineSink*>(user);
    const Vec c = fromFt(control), end = fromFt(to);
    // A quadratic curve equals the cubic whose control points lie two thirds of the way from each
    // end to its single control point: with start 0, control 3 and end 6 they are 2 and 4.
    const Vec c1{sink.last.x + 2.0 / 3.0 * (c.x - sink.last.x),
                 sink.last.y + 2.0 / 3.0 * (c.y - sink.last.y)};
    const Vec c2{end.x + 2.0 / 3.0 * (c.x - end.x), end.y + 2.0 / 3.0 * (c.y - end.y)};
    sink.out->push_back(
        {PathOp::Cubic, {sink.map.apply(c1), sink.map.apply(c2), sink.map.apply(end)}});
    sink.last = end;
    return 0;
}

int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto& sink = *static_cast<OutlineSink*>(user);
    sink.last = fromFt(to);
    sink.out->push_back(
        {PathOp::Cubic,
         {sink.map.apply(fromFt(c1)), sink.map.apply(fromFt(c2)), sink.map.apply(sink.last)}});
    return 0;
}

}  // namespace

struct OutlineFonts::Impl {
    FT_Library library = nullptr;
    FcConfig* config = nullptr;
    // Owns the faces, which ~OutlineFonts releases. Failed requests are kept too, so a font that
    // cannot be had is searched for once.
    std::map<FontRequest, FT_Face> faces;  // nullptr: none to be had

    bool started = false;

    FT_Face face(const FontRequest& request) {
        if (auto found = faces.find(request); found != faces.end()) return found->second;
        if (!started) {
            // Loading fontconfig's configuration takes a while: only for a drawing with text.
            started = true;
            // `started` is already set, so a failed start is not tried again and later requests
            // get no face.
            if (FT_Init_FreeType(&library) != 0) library = nullptr;
            config = FcInitLoadConfigAndFonts();
        }
        FT_Face face = nullptr;
        if (library != nullptr && config != nullptr) {
            FcPattern* pattern = FcPatternCreate();
            for (const std::string& family : familiesOf(request.family))
                FcPatternAddString(pattern, FC_FAMILY,
                                   reinterpret_cast<const FcChar8*>(family.c_str()));
            FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(request.weight));
            FcPatternAddInteger(pattern, FC_SLANT,
                                request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
            // Both substitutions have to come before FcFontMatch, which expects a completed
            // pattern.
            FcConfigSubstitute(config, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            FcPattern* match = FcFontMatch(config, pattern, &result);
            FcChar8* file = nullptr;
            int index = 0;
            // `file` points into `match`, so the match may be destroyed only after FreeType has
            // opened the font.
            if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
                FcPatternGetInteger(match, FC_INDEX, 0, &index);
                if (FT_New_Face(library, reinterpret_cast<const char*>(file), index, &face) != 0)
                    face = nullptr;
            }
            if (match != nullptr) FcPatternDestroy(match);
            FcPatternDestroy(pattern);
        }
        faces.emplace(request, face);
        return face;
    }
};

OutlineFonts::OutlineFonts() : impl_(std::make_unique<Impl>()) {}

OutlineFonts::~OutlineFonts() {
    // Faces belong to the library, so they go before FT_Done_FreeType.
    for (auto& [request, face] : impl_->faces) {
        if (face != nullptr) FT_Done_Face(face);
    }
    if (impl_->config != nullptr) FcConfigDestroy(impl_->config);
    if (impl_->library != nullptr) FT_Done_FreeType(impl_->library);
}

double OutlineFonts::lay(const FontRequest& request, std::u32string_view text, double size,
                         Vec origin, PathData& out, std::size_t maxCommands) {
    const FT_Face face = impl_->face(request);
    if (face == nullptr || face->units_per_EM == 0) return -1.0;
    // Outlines, kerning and advances are read unscaled and share this factor: at 2048 units to the
    // em and size 16 it is 1/128, so an advance of 1024 moves the pen by 8.
    const double scale = size / face->units_per_EM;
    const FT_Outline_Funcs funcs{&moveTo, &lineTo, &conicTo, &cubicTo, 0, 0};
    double pen = 0.0;
    FT_UInt previous = 0;
    for (const char32_t c : text) {
        const FT_UInt glyph = FT_Get_Char_Index(face, c);
        // Glyph 0 stands for a character the font lacks, and also for no glyph yet; neither is
        // kerned.
        if (previous != 0 && glyph != 0 && FT_HAS_KERNING(face)) {
            FT_Vector kerning{};
            if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNSCALED, &kerning) == 0)
                pen += kerning.x * scale;
        }
        previous = glyph;
        // A glyph that cannot be loaded adds neither an outline nor an advance.
        if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) continue;
        const FT_GlyphSlot slot = face->glyph;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_points > 0) {
            // Font outlines have Y up and user space has Y down, hence the negative scale. The
            // sink is new for each glyph, so no contour carries over.
            OutlineSink sink{&out, {scale, 0, 0, -scale, origin.x + pen, origin.y}, {}, false};
            FT_Outline_Decompose(&slot->outline, &funcs, &sink);
            if (sink.open) out.push_back({PathOp::Close, {}});
        }
        pen += slot->advance.x * scale;
        // Tested between glyphs, so that no outline is cut off halfway.
        if (out.size() > maxCommands) break;
    }
    return pen;
}

std::u32string decodedUtf8(std::string_view utf8) {
    std::u32string text;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // The top bits of the first byte give the length of the sequence; 0 marks a byte that
        // cannot begin one.
        const int length = byte < 0x80         ? 1
                           : (byte >> 5) == 6  ? 2
                           : (byte >> 4) == 14 ? 3
                           : (byte >> 3) == 30 ? 4
                                               : 0;
        if (length == 0 || i + length > utf8.size()) {
            text += U'\uFFFD';
            ++i;
            continue;
        }
        // Keeps the payload bits of the first byte. For C3 A9 the mask is 0x1F, which leaves 3;
        // six more bits from A9 then make 0xE9.
        char32_t c = length == 1 ? byte : byte & (0x7F >> length);
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next >> 6) != 2) valid = false;
            c = (c << 6) | (next & 0x3F);
        }
        text += valid ? c : U'\uFFFD';
        // After a bad sequence only one byte is passed, so a character that begins inside it is
        // still read.
        i += valid ? length : 1;
    }
    return text;
}

}  // namespace steptrace::convert::svg
