// Every order and clean-up option, alone and together, lands exactly on the twin: run
// independently of the converter's own check, the head comes back to the start, loses no step,
// and reaches every vertex of the drawing as prepared, in its order, with no error.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "convert/hpglreader.h"
#include "convert/qt/convertdrawing.h"
#include "convert/svg/svgreader.h"
#include "text/textfile.h"
#include "twinprobe.h"

namespace steptrace::test {
namespace {

using convert::ConvertOptions;

// One row of the option axis: `set` changes only the fields its case is about, so everything else
// keeps the ConvertOptions default. `name` becomes part of the test's name, so it has to differ
// between rows.
struct OptionCase {
    const char* name;
    std::function<void(ConvertOptions&)> set;
};

const OptionCase kOptions[] = {
    {"keep", [](ConvertOptions& o) { o.order = convert::PathOrder::Keep; }},
    {"nearest", [](ConvertOptions& o) { o.order = convert::PathOrder::Nearest; }},
    {"shortest", [](ConvertOptions& o) { o.order = convert::PathOrder::Shortest; }},
    {"dedupe", [](ConvertOptions& o) { o.dedupe = true; }},
    {"merge", [](ConvertOptions& o) { o.merge_mm = 0.5; }},
    {"simplify", [](ConvertOptions& o) { o.simplify_mm = 0.3; }},
    {"min_length", [](ConvertOptions& o) { o.minLength_mm = 5.0; }},
    {"drop_dots", [](ConvertOptions& o) { o.dropDots = true; }},
    {"multipass", [](ConvertOptions& o) { o.passes = 3; }},
    {"reloop", [](ConvertOptions& o) { o.reloop = true; }},
    {"hatch",
     [](ConvertOptions& o) {
         o.fill = {convert::FillMode::Hatch, 0.7, 30.0};
     }},
    {"occlude", [](ConvertOptions& o) { o.occlude = true; }},
    {"hatch_occlude",
     [](ConvertOptions& o) {
         o.fill = {convert::FillMode::Hatch, 1.0, -60.0};
         o.occlude = true;
     }},
    {"all",
     [](ConvertOptions& o) {
         // Sets the clean-up fields together; `order`, `fill` and `occlude` keep their defaults
         // here and are covered by their own rows.
         o.dedupe = true;
         o.merge_mm = 0.2;
         o.simplify_mm = 0.05;
         o.minLength_mm = 0.5;
         o.passes = 2;
         o.reloop = true;
     }},
};

const char* const kFiles[] = {"star.svg",  "circle.svg",    "curves.svg",
                              "fills.svg", "relative.hpgl", "square.plt"};

// The drawing as the reader gives it: an SVG's fills are read as `options` say.
convert::DrawingMm readFixture(const std::string& path, const ConvertOptions& options) {
    // The path decides the reader, so a fixture needs a suffix that drawingFormatOf knows.
    if (convert::drawingFormatOf(path) == convert::DrawingFormat::Svg) {
        return convert::readSvg(path, options);
    }
    // HPGL takes nothing from `options`: the tolerance comes from a fresh ConvertOptions, whatever
    // the case has set.
    return convert::readHpgl(readFileBytes(path), path, ConvertOptions{}.tolerance_mm);
}

// Each test gets one pair of option and file, so 14 options on 6 files make 84 tests.
class OptionLandingTest : public testing::TestWithParam<std::tuple<OptionCase, const char*>> {};

TEST_P(OptionLandingTest, LandsExactlyOnTheTwin) {
    const auto& [option, file] = GetParam();
    const std::string path = std::string(STEPTRACE_FIXTURES) + "/convert/" + file;
    ConvertOptions options;
    options.origin = convert::PlotOrigin::Drawing;
    // Must come before both the conversion and prepared() below, which have to see the same
    // options for their results to be comparable.
    option.set(options);
    const convert::ConvertedPlot converted = convert::convertDrawing(path, options);
    // The expected drawing is read and prepared a second time rather than taken from `converted`.
    // Paths that an option drops or merges are therefore changed here too, and are not counted as
    // missed.
    const convert::DrawingMm plotted = convert::prepared(readFixture(path, options), options);

    const TwinRun run = runOnTwin(converted.plotText, options.speedFactor);
    // Stops here on an unfinished run, whose position and vertices would say nothing about the
    // conversion.
    ASSERT_TRUE(run.complete);
    EXPECT_EQ(run.plotter.x(), kRoomyPlotter.startX);
    EXPECT_EQ(run.plotter.y(), kRoomyPlotter.startY);
    EXPECT_EQ(run.plotter.lostSteps(), 0);
    // Compared in motor steps, where exactly 0 can be asked for; the travel in mm below is a
    // floating-point sum and needs a tolerance.
    EXPECT_EQ(maxVertexError_steps(convert::toSteps(plotted, options.steps_per_mm), run), 0);
    EXPECT_EQ(converted.figures.maxVertexError_steps, 0);
    EXPECT_NEAR(converted.figures.penUp_mm, convert::penUpTravelOf(plotted), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Options, OptionLandingTest,
                         testing::Combine(testing::ValuesIn(kOptions), testing::ValuesIn(kFiles)),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "keep" with "star.svg" becomes "keep_star_svg".
                             std::string name = std::string(std::get<0>(info.param).name) + "_" +
                                                std::get<1>(info.param);
                             for (char& c : name) {
                                 // The cast matters because std::isalnum is undefined for a
                                 // negative char.
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace steptrace::test
