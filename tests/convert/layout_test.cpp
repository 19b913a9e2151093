// Laying the drawing out on a page or in a fit box: margins, alignment and the fit, against
// hand-worked corners.
#include <gtest/gtest.h>

#include "convert/pipeline.h"

namespace steptrace::test {
namespace {

using convert::Align;
using convert::ConvertOptions;

TEST(LayoutTest, PlacesTheDrawnExtentAsAsked) {
    // A 20 x 10 mm rectangle somewhere off the page.
    const convert::DrawingMm drawing{{{{-40, 300}, {-20, 300}, {-20, 310}, {-40, 310}}}};
    const std::array<double, 2> page{200, 100};
    const struct {
        const char* name;
        std::optional<std::array<double, 2>> page_mm, fit_mm;
        double margin_mm;
        std::optional<Align> align;
        convert::ExtentMm expected;
    } cases[] = {
        {"page, centred by default", page, {}, 0, {}, {90, 45, 110, 55, false}},
        {"page, margin, bottom-left", page, {}, 10, Align::BottomLeft, {10, 10, 30, 20, false}},
        {"page, margin, top-right", page, {}, 10, Align::TopRight, {170, 80, 190, 90, false}},
        {"page, margin, top-left", page, {}, 5, Align::TopLeft, {5, 85, 25, 95, false}},
        {"page, bottom-right", page, {}, 0, Align::BottomRight, {180, 0, 200, 10, false}},
        // Fitted to 60 x 60 (scale 3: 60 x 30), then centred on the page.
        {"page and fit", page, std::array<double, 2>{60, 60}, 0, {}, {70, 35, 130, 65, false}},
        // Fitted into 50 x 50 less 5 mm margins (40 x 20), in the box's lower-left corner.
        {"fit and margin", {}, std::array<double, 2>{50, 50}, 5, {}, {5, 5, 45, 25, false}},
        {"fit, centred",
         {},
         std::array<double, 2>{50, 50},
         0,
         Align::Centre,
         {0, 12.5, 50, 37.5, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConvertOptions options;
        options.page_mm = c.page_mm;
        options.fit_mm = c.fit_mm;
        options.margin_mm = c.margin_mm;
        options.align = c.align;
        const convert::ExtentMm extent = convert::extentOf(convert::placed(drawing, options));
        EXPECT_NEAR(extent.minX_mm, c.expected.minX_mm, 1e-9);
        EXPECT_NEAR(extent.minY_mm, c.expected.minY_mm, 1e-9);
        EXPECT_NEAR(extent.maxX_mm, c.expected.maxX_mm, 1e-9);
        EXPECT_NEAR(extent.maxY_mm, c.expected.maxY_mm, 1e-9);
    }
}

}  // namespace
}  // namespace steptrace::test
