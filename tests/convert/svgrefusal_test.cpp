// What the SVG reader would plot otherwise than a renderer draws it is refused in one line that
// names it and its line.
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
        {"NestedSvg", "<svg x='5' width='10' height='10'><rect width='5' height='5'/></svg>",
         "<svg>"},
        {"Symbol", "<symbol id='s'><rect width='5' height='5'/></symbol>", "<symbol>"},
        {"Switch", "<switch><rect width='5' height='5'/></switch>", "<switch>"},
        {"ClipPath", "<clipPath id='c'><rect width='5' height='5'/></clipPath>", "<clipPath>"},
        {"Mask", "<mask id='m'><rect width='5' height='5'/></mask>", "<mask>"},
        {"Marker", "<marker id='m'><path d='M0 0 L5 5'/></marker>", "<marker>"},
        {"Pattern", "<pattern id='p'><path d='M0 0 L5 5'/></pattern>", "<pattern>"},
        {"SystemLanguage", "<rect systemLanguage='en' width='5' height='5'/>",
         "<rect> with systemLanguage"},
        {"Dashes", "<line x2='9' stroke='black' stroke-dasharray='2 1'/>",
         "<line> with stroke-dasharray"},
        {"DashesInStyle", "<line x2='9' style='stroke:black; stroke-dasharray: 2'/>",
         "<line> with stroke-dasharray"},
        {"Hidden", "<rect visibility='hidden' width='5' height='5'/>",
         "<rect> with visibility hidden"},
        {"OpacityZero", "<g style='opacity:0'><rect width='5' height='5'/></g>",
         "<g> with opacity 0"},
        {"Transparent", "<rect fill='transparent' width='5' height='5'/>",
         "<rect> with fill transparent"},
        {"Percent", "<rect width='50%' height='5'/>", "<rect> with width=\"50%\""},
        {"Millimetres", "<circle r='5mm'/>", "<circle> with r=\"5mm\""},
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
    // The same page with none of them converts; px and plain numbers are user units.
    std::ofstream(path) << "<svg xmlns='http://www.w3.org/2000/svg' width='20mm' height='20mm' "
                           "viewBox='0 0 20 20'><rect width='9px' height='9' stroke='black' "
                           "stroke-dasharray='none' opacity='1'/></svg>";
    EXPECT_NO_THROW(convert::convertDrawing(path.string(), convert::ConvertOptions{}));
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace steptrace::test
