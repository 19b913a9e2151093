// Every fixture drawing, converted and run on the twin at three speeds: the head comes back
// exactly, every vertex lands (exactly, which is more than the step allowed), the drawn length is
// the drawing's, a closed convex shape's steps add up to twice its width plus height, and no record
// end is a near tie.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "convert/hpglreader.h"
#include "convert/qt/convertdrawing.h"
#include "convert/svg/svgreader.h"
#include "text/textfile.h"
#include "twinprobe.h"

namespace steptrace::test {
namespace {

using convert::ConvertOptions;

struct FixtureCase {
    const char* file;
    std::optional<double> penDown_mm;  // worked out by hand from the file; none for curves
    double width_mm, height_mm;        // the drawn extent
    bool closedConvex;
};

// Lengths: rectangle 2 (40 + 30); circle 2 pi 20 (less what flattening within 0.1 mm cuts);
// star: its ten edges; transforms: a 20 x 10 rectangle and a 16 mm line scaled 2, and a
// (5, 5) tick through `use`; pixels: 2 (144 + 48) px at 96 px/in; invisible: only the square;
// long: 1180 + 680 + |(1190,10)-(10,600)| + 90; HPGL at 40 units/mm.
const FixtureCase kFixtures[] = {
    {"rectangle.svg", 140.0, 40.0, 30.0, true},
    {"circle.svg", 125.664, 40.0, 40.0, true},
    {"star.svg", 215.860, 56.0, 54.0, false},
    {"curves.svg", std::nullopt, 65.0, 45.0, false},  // the arc is cut at the page's top
    {"transforms.svg", 159.071, 68.856, 68.981, false},
    {"pixels.svg", 101.6, 38.1, 12.7, true},
    {"invisible.svg", 120.0, 30.0, 30.0, true},
    {"long.svg", 3269.280, 1180.0, 680.0, false},
    {"square.plt", 200.0, 50.0, 50.0, true},
    {"relative.hpgl", 185.440, 50.0, 40.0, false},
};

void PrintTo(const FixtureCase& fixture, std::ostream* out) {
    *out << fixture.file;
}

const double kSpeeds[] = {1.0, 0.6, 1.8};

std::string fixturePath(const char* file) {
    return std::string(STEPTRACE_FIXTURES) + "/convert/" + file;
}

// The drawing as the reader gives it, for the vertices to check against.
convert::DrawingMm readFixture(const std::string& path) {
    if (convert::drawingFormatOf(path) == convert::DrawingFormat::Svg) {
        return convert::readSvg(path, ConvertOptions{});
    }
    return convert::readHpgl(readFileBytes(path), path, ConvertOptions{}.tolerance_mm);
}

class FixtureTest : public testing::TestWithParam<std::tuple<FixtureCase, double>> {};

TEST_P(FixtureTest, LandsExactlyOnTheTwin) {
    const auto& [fixture, speed] = GetParam();
    const std::string path = fixturePath(fixture.file);
    ConvertOptions options;
    options.order = convert::PathOrder::Keep;  // the vertices are checked in the reader's order
    options.speedFactor = speed;
    const convert::ConvertedPlot converted = convert::convertDrawing(path, options);
    const convert::DrawingMm drawing = readFixture(path);
    const std::vector<convert::StepPath> vertices = convert::toSteps(drawing, options.steps_per_mm);

    const TwinRun run = runOnTwin(converted.plotText, speed);
    ASSERT_TRUE(run.complete);
    EXPECT_EQ(run.plotter.x(), kRoomyPlotter.startX);
    EXPECT_EQ(run.plotter.y(), kRoomyPlotter.startY);
    EXPECT_EQ(run.plotter.lostSteps(), 0);

    const std::int32_t vertexError = maxVertexError_steps(vertices, run);
    EXPECT_GE(vertexError, 0) << "a vertex was never reached";
    // Within a step is the promise; the planner lands every vertex exactly.
    EXPECT_EQ(vertexError, 0);

    // Within 1 %: each vertex is rounded to the step grid, and a leg may bend by a step.
    const double drawn_mm = penDownLength_steps(run) / options.steps_per_mm;
    const double expected_mm = fixture.penDown_mm.value_or(convert::lengthOf(drawing));
    EXPECT_NEAR(drawn_mm, expected_mm, expected_mm * 0.01);
    EXPECT_NEAR(converted.figures.penDown_mm, expected_mm, expected_mm * 0.002);
    EXPECT_NEAR(converted.figures.size_mm[0], fixture.width_mm, 0.01);
    EXPECT_NEAR(converted.figures.size_mm[1], fixture.height_mm, 0.01);
    EXPECT_EQ(converted.figures.run_ms, run.endMs);

    if (fixture.closedConvex) {
        ASSERT_TRUE(run.plotter.drawBox().has_value());
        const DrawBox box = *run.plotter.drawBox();
        EXPECT_EQ(run.plotter.penDownSteps(), 2 * ((box.maxX - box.minX) + (box.maxY - box.minY)));
    }

    const std::vector<std::string> ties = nearTies(axisTicks(converted.plotText, speed), 2);
    EXPECT_TRUE(ties.empty()) << ties.size() << " near ties, first: " << ties.front();
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureTest,
                         testing::Combine(testing::ValuesIn(kFixtures), testing::ValuesIn(kSpeeds)),
                         [](const auto& info) {
                             std::string name = std::get<0>(info.param).file;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             const double speed = std::get<1>(info.param);
                             return name + "_f" + std::to_string(static_cast<int>(speed * 10));
                         });

}  // namespace
}  // namespace steptrace::test
