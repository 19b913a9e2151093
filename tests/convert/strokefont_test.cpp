// The Hershey font reader: glyphs as strokes from Debian's font and from small files, and the
// messages for files it cannot use.
#include "convert/strokefont.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "convert/converterror.h"

namespace steptrace::test {
namespace {

using convert::FontPoint;
using convert::StrokeFont;
using convert::StrokeGlyph;

void expectStrokes(const StrokeGlyph& glyph, const std::vector<std::vector<FontPoint>>& strokes) {
    ASSERT_EQ(glyph.strokes.size(), strokes.size());
    for (std::size_t s = 0; s < strokes.size(); ++s) {
        ASSERT_EQ(glyph.strokes[s].size(), strokes[s].size()) << "stroke " << s;
        for (std::size_t i = 0; i < strokes[s].size(); ++i) {
            EXPECT_EQ(glyph.strokes[s][i].x, strokes[s][i].x) << s << "/" << i;
            EXPECT_EQ(glyph.strokes[s][i].y, strokes[s][i].y) << s << "/" << i;
        }
    }
}

// futural.jhf's "A" reads "I[RFJ[ RRFZ[ RMTWT": extent I..[ (-9..9), then R F (0, -12) to
// J [ (-8, 9), pen up, R F to Z [ (8, 9), pen up, M T (-5, 2) to W T (5, 2); the file's Y grows
// down from the baseline at 9.
TEST(StrokeFontTest, ReadsDebiansSimplexFont) {
    const StrokeFont& font = StrokeFont::standard();
    const StrokeGlyph* a = font.glyph('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->left, -9);
    EXPECT_EQ(a->right, 9);
    expectStrokes(*a, {{{0, 21}, {-8, 0}}, {{0, 21}, {8, 0}}, {{-5, 7}, {5, 7}}});
    ASSERT_NE(font.glyph(' '), nullptr);
    EXPECT_TRUE(font.glyph(' ')->strokes.empty());
    ASSERT_NE(font.glyph('~'), nullptr);
    EXPECT_EQ(font.glyph('\x7f'), nullptr);
    EXPECT_EQ(font.glyph('\n'), nullptr);
}

class StrokeFontFileTest : public testing::Test {
protected:
    void TearDown() override { std::filesystem::remove(path_); }

    std::string write(const std::string& text) {
        std::ofstream(path_, std::ios::binary) << text;
        return path_.string();
    }

    std::filesystem::path path_ = std::filesystem::temp_directory_path() /
                                  ("steptrace-font-" + std::to_string(::getpid()) + ".jhf");
};

// A glyph may continue on the next line; the second glyph is "!".
TEST_F(StrokeFontFileTest, GlyphsContinueOverLineBreaks) {
    const StrokeFont font = StrokeFont::fromFile(write("12345  1JZ\n12345  6MWRF\nRT RRYRZ\n"));
    ASSERT_NE(font.glyph('!'), nullptr);
    expectStrokes(*font.glyph('!'), {{{0, 21}, {0, 7}}, {{0, 2}, {0, 1}}});
    EXPECT_EQ(font.glyph('"'), nullptr);
}

TEST_F(StrokeFontFileTest, RefusesWhatItCannotRead) {
    const std::string missing = path_.string();
    const struct {
        std::string text;  // none: no file
        std::string message;
    } cases[] = {
        {"", "cannot read '" + missing + "': No such file or directory"},
        {"12345  xJZ\n", missing + ": line 1: '  x' is not a count of coordinate pairs"},
        {"12345  0\n", missing + ": line 1: a glyph without its extent"},
        {"12345  1JZ\n12345  3MW\nRF", missing + ": line 3: the file ends inside a glyph"},
    };
    for (const auto& c : cases) {
        const std::string path = c.text.empty() ? missing : write(c.text);
        try {
            StrokeFont::fromFile(path);
            ADD_FAILURE() << "no error for '" << c.text << "'";
        } catch (const convert::ConvertError& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace steptrace::test
