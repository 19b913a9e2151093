// A viewBox of another aspect ratio than its page: preserveAspectRatio, "xMidYMid meet" unless
// told, as renderers place it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "convert/svg/svgreader.h"

namespace steptrace::test {
namespace {

struct AspectCase {
    const char* preserveAspectRatio;  // nullptr: the attribute is absent
    double minX, minY, maxX, maxY;    // the circle's extent, mm from the page's lower-left
};

// A circle of r = 40 at (100, 50) in a 200 x 100 viewBox on a 100 x 100 mm page. Meet: scale
// 0.5, the 50 mm high viewBox centred (25 mm above and below): a 40 mm circle at (50, 50).
// xMinYMin meet: the viewBox at the page's top, circle centre 25 mm below it (y 75). none:
// x halved, y kept, an ellipse. slice: scale 1, the viewBox centred (x from -50 mm): a circle
// of 80 mm at (50, 50).
TEST(AspectTest, ViewBoxIsPlacedAsPreserveAspectRatioSays) {
    const AspectCase cases[] = {
        {nullptr, 30, 30, 70, 70},         {"xMidYMid meet", 30, 30, 70, 70},
        {"xMinYMin meet", 30, 55, 70, 95}, {"xMaxYMax", 30, 5, 70, 45},
        {"none", 30, 10, 70, 90},          {"xMidYMid slice", 10, 10, 90, 90},
    };
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("steptrace-aspect-" + std::to_string(::getpid()) + ".svg");
    for (const AspectCase& c : cases) {
        std::ofstream(path) << "<svg xmlns='http://www.w3.org/2000/svg' width='100mm' "
                               "height='100mm' viewBox='0 0 200 100'"
                            << (c.preserveAspectRatio ? std::string(" preserveAspectRatio='") +
                                                            c.preserveAspectRatio + "'"
                                                      : std::string())
                            << "><circle cx='100' cy='50' r='40' fill='none' stroke='black'/>"
                               "</svg>";
        convert::ConvertOptions options;
        options.tolerance_mm = 0.001;
        const convert::ExtentMm extent =
            convert::extentOf(convert::readSvg(path.string(), options));
        const char* name = c.preserveAspectRatio ? c.preserveAspectRatio : "(absent)";
        EXPECT_NEAR(extent.minX_mm, c.minX, 1e-3) << name;
        EXPECT_NEAR(extent.minY_mm, c.minY, 1e-3) << name;
        EXPECT_NEAR(extent.maxX_mm, c.maxX, 1e-3) << name;
        EXPECT_NEAR(extent.maxY_mm, c.maxY, 1e-3) << name;
    }
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace steptrace::test
