// Layers: one plot per pen colour or HPGL pen, all placed on the paper as the whole drawing,
// so that they register when run one after another.
#include "convert/layers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "convert/converterror.h"
#include "convert/hpglreader.h"
#include "convert/qt/convertdrawing.h"
#include "twinprobe.h"

namespace steptrace::test {
namespace {

// A red 10 mm square at (10, 10) and a blue one at (50, 50) on a 100 mm page (SVG's Y down),
// and a red line between them.
constexpr const char* kTwoColours =
    "<svg xmlns='http://www.w3.org/2000/svg' width='100mm' height='100mm' viewBox='0 0 100 100'>"
    "<rect x='10' y='10' width='10' height='10' fill='none' stroke='red'/>"
    "<rect x='50' y='50' width='10' height='10' fill='none' stroke='#0000ff'/>"
    "<path d='M 20 20 L 50 50' stroke='red'/></svg>";

struct Extent {
    convert::StepPoint low, high;
    bool operator==(const Extent&) const = default;
};

// The extent of a plot's path on the twin, from the start, after checking that the run comes
// back exactly to its start.
Extent runExtent(const std::string& plotText) {
    const TwinRun run = runOnTwin(plotText, 1.0);
    EXPECT_TRUE(run.complete);
    EXPECT_EQ(run.plotter.x(), kRoomyPlotter.startX);
    EXPECT_EQ(run.plotter.y(), kRoomyPlotter.startY);
    // The drawn pieces' ends: a vertex whose piece was drawn, and the one before it.
    std::optional<Extent> extent;
    const auto add = [&](const PathVertex& v) {
        if (!extent) extent = Extent{{v.x, v.y}, {v.x, v.y}};
        extent->low = {std::min(extent->low.x, v.x), std::min(extent->low.y, v.y)};
        extent->high = {std::max(extent->high.x, v.x), std::max(extent->high.y, v.y)};
    };
    for (std::size_t i = 1; i < run.path.size(); ++i) {
        if (!run.path[i].penDown) continue;
        add(run.path[i - 1]);
        add(run.path[i]);
    }
    if (!extent) return {};
    const convert::StepPoint start{kRoomyPlotter.startX, kRoomyPlotter.startY};
    return {{extent->low.x - start.x, extent->low.y - start.y},
            {extent->high.x - start.x, extent->high.y - start.y}};
}

class LayersTest : public testing::Test {
protected:
    void SetUp() override {
        path_ = std::filesystem::temp_directory_path() /
                ("steptrace-layers-" + std::to_string(::getpid()) + ".svg");
        std::ofstream(path_) << kTwoColours;
    }
    void TearDown() override { std::filesystem::remove(path_); }
    std::filesystem::path path_;
};

// At 10 steps per mm, red draws x 10..50 mm and y (100 - 50)..(100 - 10) mm; blue x 50..60 mm,
// y 40..50 mm. Fitted into 100 x 100, the whole drawn extent (x 10..60, y 40..90 mm) is doubled
// with its corner at the start: red x 0..80 mm, y 20..100 mm; blue x 80..100 mm, y 0..20 mm.
TEST_F(LayersTest, EachLayerIsPlacedAsInTheWholeDrawing) {
    struct Case {
        const char* name;
        std::optional<std::array<double, 2>> fit_mm;
        Extent red, blue;
    };
    const Case cases[] = {
        {"page", std::nullopt, {{100, 500}, {500, 900}}, {{500, 400}, {600, 500}}},
        {"fit", std::array<double, 2>{100, 100}, {{0, 200}, {800, 1000}}, {{800, 0}, {1000, 200}}},
    };
    for (const Case& c : cases) {
        convert::ConvertOptions options;
        options.fit_mm = c.fit_mm;
        const std::vector<convert::LayerPlot> layers = convert::convertLayers(path_, options);
        ASSERT_EQ(layers.size(), 2u) << c.name;
        EXPECT_EQ(layers[0].name, "#ff0000");
        EXPECT_EQ(layers[1].name, "#0000ff");
        EXPECT_EQ(layers[0].converted.figures.paths, 2);
        EXPECT_EQ(runExtent(layers[0].converted.plotText), c.red) << c.name;
        EXPECT_EQ(runExtent(layers[1].converted.plotText), c.blue) << c.name;
    }
}

TEST_F(LayersTest, OneLayerByNameOrItsMessage) {
    convert::ConvertOptions options;
    options.layer = "#0000ff";
    const convert::ConvertedPlot blue = convert::convertDrawing(path_, options);
    EXPECT_EQ(blue.figures.paths, 1);
    EXPECT_EQ(runExtent(blue.plotText), (Extent{{500, 400}, {600, 500}}));
    options.layer = "green";
    try {
        convert::convertDrawing(path_, options);
        ADD_FAILURE() << "no error";
    } catch (const convert::ConvertError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "'" + path_.string() + "' has no layer 'green' (it has #ff0000, #0000ff)");
    }
}

TEST(HpglLayersTest, SelectPenChoosesTheLayer) {
    const convert::DrawingMm drawing = convert::readHpgl(
        "IN;SP1;PD400,0;PU;SP2;PU0,400;PD400,400;SP1;PU0,800;PD400,800;SP;PD0,0;", "pens.plt", 0.1);
    EXPECT_EQ(drawing.layers, (std::vector<std::string>{"pen1", "pen2", "pen1", "pen0"}));
    EXPECT_EQ(convert::layerNamesOf(drawing), (std::vector<std::string>{"pen1", "pen2", "pen0"}));
}

}  // namespace
}  // namespace steptrace::test
