// SVG text as glyph outlines, measured against the glyph's box and advance read straight from
// the font file with FreeType, on a 100 mm page whose user unit is a millimetre (Y turned up).
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "convert/svg/svgreader.h"

namespace steptrace::test {
namespace {

// Debian's fonts-liberation2.
constexpr const char* kLiberationSans =
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

struct GlyphMetrics {
    double xMin, yMin, xMax, yMax, advance;  // em units: font units over units per em
};

GlyphMetrics metricsOf(char32_t c) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    EXPECT_EQ(FT_New_Face(library, kLiberationSans, 0, &face), 0) << kLiberationSans;
    EXPECT_EQ(FT_Load_Char(face, c, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
    FT_BBox box{};
    FT_Outline_Get_CBox(&face->glyph->outline, &box);
    const double em = face->units_per_EM;
    const GlyphMetrics metrics{box.xMin / em, box.yMin / em, box.xMax / em, box.yMax / em,
                               face->glyph->advance.x / em};
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return metrics;
}

struct Box {
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
};

Box boxOf(const convert::PolylineMm& path) {
    Box box;
    for (const convert::PointMm& p : path) {
        box.minX = std::min(box.minX, p.x_mm);
        box.maxX = std::max(box.maxX, p.x_mm);
        box.minY = std::min(box.minY, p.y_mm);
        box.maxY = std::max(box.maxY, p.y_mm);
    }
    return box;
}

convert::DrawingMm read(const std::string& body,
                        convert::TextStyle text = convert::TextStyle::Outline) {
    convert::ConvertOptions options;
    options.text = text;
    return convert::readSvgText(
        "<svg xmlns='http://www.w3.org/2000/svg' width='100mm' height='100mm' "
        "viewBox='0 0 100 100'>\n" +
            body + "\n</svg>",
        "test.svg", options);
}

constexpr double kSize = 20.0;

// An "I" is one closed rectangle: its box is the glyph's, scaled to the size and placed on
// the baseline (y 50, so 50 mm up the page), moved left by the anchor's share of the advance.
TEST(SvgTextTest, GlyphOutlineSitsWhereTheFontPutsIt) {
    const GlyphMetrics I = metricsOf(U'I');
    struct Case {
        const char* anchor;
        double share;  // of the advance, taken off x
    };
    for (const Case c : {Case{"start", 0.0}, Case{"middle", 0.5}, Case{"end", 1.0}}) {
        const convert::DrawingMm drawing =
            read(std::string("<text x='40' y='50' font-family='Liberation Sans' font-size='20' "
                             "text-anchor='") +
                 c.anchor + "'>I</text>");
        ASSERT_EQ(drawing.paths.size(), 1u) << c.anchor;
        const convert::PolylineMm& path = drawing.paths.front();
        EXPECT_EQ(path.front().x_mm, path.back().x_mm) << c.anchor;
        EXPECT_EQ(path.front().y_mm, path.back().y_mm) << c.anchor;
        const Box box = boxOf(path);
        const double left = 40 - c.share * I.advance * kSize;
        EXPECT_NEAR(box.minX, left + I.xMin * kSize, 1e-6) << c.anchor;
        EXPECT_NEAR(box.maxX, left + I.xMax * kSize, 1e-6) << c.anchor;
        EXPECT_NEAR(box.minY, 50 + I.yMin * kSize, 1e-6) << c.anchor;
        EXPECT_NEAR(box.maxY, 50 + I.yMax * kSize, 1e-6) << c.anchor;
    }
}

// A span's own x starts it afresh; one painted with nothing moves the pen but draws nothing;
// a span in another language draws nothing; spaces between words collapse to one.
TEST(SvgTextTest, SpansPlaceAndPaintTheirOwnCharacters) {
    const GlyphMetrics I = metricsOf(U'I');
    const GlyphMetrics space = metricsOf(U' ');
    const convert::DrawingMm drawing = read(
        "<text x='10' y='50' font-family='Liberation Sans' font-size='20'>I "
        "<tspan fill='none'>I</tspan><tspan x='70' systemLanguage='fr'>I</tspan>"
        "<tspan dx='5'>I</tspan>   I<tspan x='30' dy='-10'>I</tspan></text>");
    std::vector<double> lefts, bottoms;
    for (const convert::PolylineMm& path : drawing.paths) {
        lefts.push_back(boxOf(path).minX);
        bottoms.push_back(boxOf(path).minY);
    }
    const double a = I.advance * kSize, s = space.advance * kSize, x0 = I.xMin * kSize;
    const std::vector<double> expected = {10 + x0, 10 + a + s + a + 5 + x0,
                                          10 + a + s + a + 5 + a + s + x0, 30 + x0};
    ASSERT_EQ(lefts.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(lefts[i], expected[i], 1e-6) << i;
    EXPECT_NEAR(bottoms.back(), 60 + I.yMin * kSize, 1e-6);
}

TEST(SvgTextTest, SingleStrokeTextIsNotTheOutline) {
    const std::string text =
        "<text x='40' y='50' font-family='Liberation Sans' font-size='20'>"
        "I</text>";
    const convert::DrawingMm outline = read(text);
    const convert::DrawingMm strokes = read(text, convert::TextStyle::SingleStroke);
    ASSERT_EQ(outline.paths.size(), 1u);
    ASSERT_FALSE(strokes.paths.empty());
    // The single-stroke "I" is drawn down its middle: no wider than a line, unlike the glyph.
    const Box stroked = boxOf(strokes.paths.front());
    EXPECT_LT(stroked.maxX - stroked.minX, 0.01);
    EXPECT_GT(boxOf(outline.paths.front()).maxX - boxOf(outline.paths.front()).minX, 1.0);
}

// A weight out of CSS's 1 to 1000, even out of an int's range, draws as the nearest weight.
TEST(SvgTextTest, WeightsOutOfRangeDrawAsTheNearestOne) {
    const auto drawn = [](const std::string& weight) {
        std::vector<std::vector<std::pair<double, double>>> points;
        for (const convert::PolylineMm& path :
             read("<text x='40' y='50' font-family='Liberation Sans' font-size='20' "
                  "font-weight='" + weight + "'>W</text>")
                 .paths) {
            points.emplace_back();
            for (const convert::PointMm& p : path) points.back().emplace_back(p.x_mm, p.y_mm);
        }
        return points;
    };
    EXPECT_EQ(drawn("1e30"), drawn("1000"));
    EXPECT_EQ(drawn("-1e30"), drawn("1"));
    EXPECT_NE(drawn("1000"), drawn("1"));
}

}  // namespace
}  // namespace steptrace::test
