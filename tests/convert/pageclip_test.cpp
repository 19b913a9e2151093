// Cutting lines at the page's edge, against hand-worked cases, and through the SVG reader.
#include "convert/pageclip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "convert/qt/convertdrawing.h"

namespace steptrace::test {
namespace {

using convert::DrawingMm;

struct ClipCase {
    const char* name;
    DrawingMm drawing;
    double kept_mm;     // the length left on the 100 x 50 mm page
    double clipped_mm;  // the length cut off
    std::size_t paths;  // pieces left
};

TEST(PageClipTest, CutsLinesAtThePageEdge) {
    const ClipCase cases[] = {
        {"inside", {{{{10, 10}, {90, 10}}}}, 80.0, 0.0, 1},
        {"on the edge", {{{{0, 0}, {100, 0}, {100, 50}}}}, 150.0, 0.0, 1},
        {"across", {{{{-50, 25}, {150, 25}}}}, 100.0, 100.0, 1},
        {"out and back in", {{{{10, 40}, {10, 70}, {30, 70}, {30, 40}}}}, 20.0, 60.0, 2},
        {"beyond", {{{{200, 200}, {300, 200}}}}, 0.0, 100.0, 0},
        // A diagonal from (-10, -5) to (110, 55) crosses the page from corner to corner.
        {"diagonal",
         {{{{-10, -5}, {110, 55}}}},
         std::hypot(100.0, 50.0),
         std::hypot(120.0, 60.0) - std::hypot(100.0, 50.0),
         1},
    };
    for (const ClipCase& c : cases) {
        const DrawingMm clipped = convert::clippedToPage(c.drawing, 100.0, 50.0);
        EXPECT_NEAR(convert::lengthOf(clipped), c.kept_mm, 1e-6) << c.name;
        EXPECT_NEAR(clipped.clipped_mm, c.clipped_mm, 1e-6) << c.name;
        EXPECT_EQ(clipped.paths.size(), c.paths) << c.name;
        for (const convert::PolylineMm& path : clipped.paths) {
            for (const convert::PointMm& p : path) {
                EXPECT_GE(p.x_mm, -1e-9) << c.name;
                EXPECT_LE(p.x_mm, 100.0 + 1e-9) << c.name;
                EXPECT_GE(p.y_mm, -1e-9) << c.name;
                EXPECT_LE(p.y_mm, 50.0 + 1e-9) << c.name;
            }
        }
    }
}

// A 200 x 100 mm page with a rectangle half beyond its right edge and a line wholly left of it:
// the figures count what is plotted and what was cut. The rectangle (150, 20)-(250, 60) keeps
// 50 + 40 + 50 mm; cut: 50 + 40 + 50 of it and the 30 mm line.
TEST(PageClipTest, TheSvgPageIsThePaper) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "steptrace-beyond-page.svg";
    std::ofstream(path) << "<svg xmlns='http://www.w3.org/2000/svg' width='200mm' "
                           "height='100mm' viewBox='0 0 200 100'>"
                           "<rect x='150' y='40' width='100' height='40' fill='none' "
                           "stroke='black'/><path d='M -40 10 H -10' stroke='black'/></svg>";
    const convert::ConvertedPlot converted =
        convert::convertDrawing(path.string(), convert::ConvertOptions{});
    std::filesystem::remove(path);
    EXPECT_NEAR(converted.figures.penDown_mm, 140.0, 1e-6);
    EXPECT_NEAR(converted.figures.clipped_mm, 170.0, 1e-6);
    EXPECT_NEAR(converted.figures.size_mm[0], 50.0, 1e-6);
    EXPECT_NEAR(converted.figures.size_mm[1], 40.0, 1e-6);
}

}  // namespace
}  // namespace steptrace::test
