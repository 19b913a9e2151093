// What the SVG reader cannot plot as a renderer draws it (masks, filters, patterns, images) is
// refused in one line that names it and its line, and only when it would paint.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "convert/converterror.h"
#include "convert/qt/convertdrawing.h"

namespace steptrace::test {
namespace {

struct Refusal {
    const char* name;
    const char* element;  // the second line of the file
    const char* what;     // as the message names it
};

TEST(SvgRefusalTest, EachFeatureIsNamedWithItsLine) {
    const Refusal cases[] = {
        {"Mask",
         "<mask id='m'><rect width='5' height='5' fill='white'/></mask><rect mask='url(#m)' "
         "width='5' height='5'/>",
         "<mask>"},
        {"MaskOnGroup", "<mask id='m'/><g style='mask: url(#m)'><rect width='5' height='5'/></g>",
         "<mask>"},
        {"Filter", "<filter id='f'/><rect filter='url(#f)' width='5' height='5'/>", "<filter>"},
        {"Pattern",
         "<pattern id='p' width='2' height='2'><path d='M0 0 L2 2' stroke='black'/></pattern>"
         "<rect fill='url(#p)' width='5' height='5'/>",
         "<pattern>"},
        {"Image", "<image width='5' height='5' href='a.png'/>", "<image>"},
        {"ClippedClipPath",
         "<clipPath id='c' clip-path='url(#d)'><rect width='5' height='5'/></clipPath>"
         "<clipPath id='d'><rect width='4' height='4'/></clipPath>"
         "<rect clip-path='url(#c)' width='5' height='5'/>",
         "<clipPath> with clip-path"},
    };
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("steptrace-refusal-" + std::to_string(::getpid()) + ".svg");
    for (const Refusal& c : cases) {
        std::ofstream(path) << "<svg xmlns='http://www.w3.org/2000/svg' width='20mm' "
                               "height='20mm' viewBox='0 0 20 20'>\n"
                            << c.element << "\n<rect width='9' height='9' stroke='black'/></svg>";
        try {
            convert::convertDrawing(path.string(), convert::ConvertOptions{});
            ADD_FAILURE() << c.name << ": no error";
        } catch (const convert::ConvertError& error) {
            EXPECT_EQ(std::string(error.what()),
                      path.string() + ": line 2: " + c.what +
                          " is not converted (it would not be plotted as a renderer draws it)")
                << c.name;
        }
    }
    // The same elements that paint nothing are no reason to refuse: a mask or filter on what is
    // not painted, a pattern defined and not used, an image hidden.
    std::ofstream(path) << "<svg xmlns='http://www.w3.org/2000/svg' width='20mm' height='20mm' "
                           "viewBox='0 0 20 20'><mask id='m'/><filter id='f'/>"
                           "<pattern id='p'><rect width='1' height='1'/></pattern>"
                           "<rect mask='url(#m)' filter='url(#f)' width='5' height='5' "
                           "fill='none'/><image visibility='hidden' width='5' height='5'/>"
                           "<rect width='9px' height='9' stroke='black' fill='none'/></svg>";
    EXPECT_NO_THROW(convert::convertDrawing(path.string(), convert::ConvertOptions{}));
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace steptrace::test
