// Hatched fills and occlusion, held to this file's own winding-number test of what an area
// covers: hatch lines and the pieces that join them stay inside, holes by the fill rule get
// none, every point of the area lies within half a spacing of a line; a later fill cuts what it
// covers of earlier lines at its edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "convert/hatch.h"
#include "convert/pipeline.h"
#include "convert/svg/svgreader.h"

namespace steptrace::test {
namespace {

using convert::FillArea;
using convert::PointMm;
using convert::PolylineMm;

// How many times the rings wind round `p` (crossings counted up and down).
int windingOf(PointMm p, const std::vector<PolylineMm>& rings) {
    int winding = 0;
    for (const PolylineMm& ring : rings) {
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const PointMm a = ring[i], b = ring[(i + 1) % ring.size()];
            const double side =
                (b.x_mm - a.x_mm) * (p.y_mm - a.y_mm) - (p.x_mm - a.x_mm) * (b.y_mm - a.y_mm);
            if (a.y_mm <= p.y_mm && b.y_mm > p.y_mm && side > 0) ++winding;
            if (a.y_mm > p.y_mm && b.y_mm <= p.y_mm && side < 0) --winding;
        }
    }
    return winding;
}

bool inside(PointMm p, const FillArea& area) {
    const int winding = windingOf(p, area.rings);
    return area.evenOdd ? winding % 2 != 0 : winding != 0;
}

double segmentDistance(PointMm p, PointMm a, PointMm b) {
    const double dx = b.x_mm - a.x_mm, dy = b.y_mm - a.y_mm;
    const double length2 = dx * dx + dy * dy;
    const double t =
        length2 > 0
            ? std::clamp(((p.x_mm - a.x_mm) * dx + (p.y_mm - a.y_mm) * dy) / length2, 0.0, 1.0)
            : 0.0;
    return std::hypot(p.x_mm - a.x_mm - t * dx, p.y_mm - a.y_mm - t * dy);
}

double distanceToEdge(PointMm p, const std::vector<PolylineMm>& rings) {
    double best = INFINITY;
    for (const PolylineMm& ring : rings) {
        for (std::size_t i = 0; i < ring.size(); ++i)
            best = std::min(best, segmentDistance(p, ring[i], ring[(i + 1) % ring.size()]));
    }
    return best;
}

double distanceToPaths(PointMm p, const std::vector<PolylineMm>& paths) {
    double best = INFINITY;
    for (const PolylineMm& path : paths) {
        for (std::size_t i = 1; i < path.size(); ++i)
            best = std::min(best, segmentDistance(p, path[i - 1], path[i]));
    }
    return best;
}

// Every point along every segment of `paths` (hatch lines and the pieces joining them) lies in
// the area or on its edge.
void expectInside(const std::vector<PolylineMm>& paths, const FillArea& area) {
    for (const PolylineMm& path : paths) {
        for (std::size_t i = 1; i < path.size(); ++i) {
            for (int k = 0; k <= 50; ++k) {
                const double t = k / 50.0;
                const PointMm p{path[i - 1].x_mm + t * (path[i].x_mm - path[i - 1].x_mm),
                                path[i - 1].y_mm + t * (path[i].y_mm - path[i - 1].y_mm)};
                ASSERT_TRUE(inside(p, area) || distanceToEdge(p, area.rings) < 1e-3)
                    << "(" << p.x_mm << ", " << p.y_mm << ") leaves the area";
            }
        }
    }
}

// Every point of the area at least a spacing from its edge lies within half a spacing (and the
// grid's rounding) of a hatch line.
void expectCovered(const std::vector<PolylineMm>& paths, const FillArea& area, double spacing_mm) {
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const PolylineMm& ring : area.rings) {
        for (const PointMm& p : ring) {
            minX = std::min(minX, p.x_mm), maxX = std::max(maxX, p.x_mm);
            minY = std::min(minY, p.y_mm), maxY = std::max(maxY, p.y_mm);
        }
    }
    for (double x = minX; x <= maxX; x += 0.37) {
        for (double y = minY; y <= maxY; y += 0.41) {
            const PointMm p{x, y};
            if (!inside(p, area) || distanceToEdge(p, area.rings) < spacing_mm) continue;
            EXPECT_LE(distanceToPaths(p, paths), spacing_mm / 2 + 1e-3)
                << "(" << x << ", " << y << ") has no hatch near";
        }
    }
}

PolylineMm square(double low, double high, bool anticlockwise) {
    PolylineMm ring{{low, low}, {high, low}, {high, high}, {low, high}, {low, low}};
    if (!anticlockwise) std::reverse(ring.begin(), ring.end());
    return ring;
}

std::vector<PolylineMm> hatched(const FillArea& area, double spacing_mm, double angle_deg) {
    std::size_t budget = convert::kMaxDrawingPoints;
    return convert::hatchLines(area, spacing_mm, angle_deg, budget);
}

struct HoleCase {
    const char* name;
    bool evenOdd;
    bool holeTurnsBack;  // the hole's ring runs the other way round
    bool holeFilled;
};

class SquareWithHoleTest : public testing::TestWithParam<HoleCase> {};

TEST_P(SquareWithHoleTest, HatchCoversWhatTheRuleFills) {
    const HoleCase& c = GetParam();
    const FillArea area{{square(0, 20, true), square(5, 15, !c.holeTurnsBack)}, c.evenOdd};
    const std::vector<PolylineMm> hatch = hatched(area, 0.5, 45.0);
    ASSERT_FALSE(hatch.empty());
    expectInside(hatch, area);
    expectCovered(hatch, area, 0.5);
    // The hole's middle is hatched exactly when the rule fills it.
    EXPECT_EQ(inside({10, 10}, area), c.holeFilled);
    EXPECT_EQ(distanceToPaths({10, 10}, hatch) < 0.5, c.holeFilled);
}

INSTANTIATE_TEST_SUITE_P(Rules, SquareWithHoleTest,
                         testing::Values(HoleCase{"evenodd", true, false, false},
                                         HoleCase{"evenodd_turning_back", true, true, false},
                                         HoleCase{"nonzero", false, false, true},
                                         HoleCase{"nonzero_turning_back", false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The pieces of `hatch` along the hatch direction, each as its offset across it.
std::vector<double> lineOffsets(const std::vector<PolylineMm>& hatch, double angle_deg) {
    const double a = angle_deg * std::numbers::pi / 180;
    std::vector<double> offsets;
    for (const PolylineMm& path : hatch) {
        for (std::size_t i = 1; i < path.size(); ++i) {
            const double dx = path[i].x_mm - path[i - 1].x_mm, dy = path[i].y_mm - path[i - 1].y_mm;
            if (std::abs(dx * -std::sin(a) + dy * std::cos(a)) > 1e-6) continue;  // a join
            offsets.push_back(-path[i].x_mm * std::sin(a) + path[i].y_mm * std::cos(a));
        }
    }
    std::sort(offsets.begin(), offsets.end());
    return offsets;
}

TEST(HatchTest, LinesLieOneSpacingApartAtTheAngle) {
    for (const double angle : {0.0, 30.0, 45.0, 90.0, 135.0, -20.0}) {
        const FillArea area{{{{0, 0}, {30, 0}, {30, 10}, {0, 10}, {0, 0}}}, false};
        const std::vector<PolylineMm> hatch = hatched(area, 0.8, angle);
        const std::vector<double> offsets = lineOffsets(hatch, angle);
        ASSERT_GE(offsets.size(), 10u) << angle;
        for (std::size_t i = 1; i < offsets.size(); ++i)
            EXPECT_NEAR(offsets[i] - offsets[i - 1], 0.8, 1e-3) << angle;
        // Half a spacing off the grid through the origin.
        EXPECT_NEAR(std::remainder(offsets.front() / 0.8 - 0.5, 1.0), 0.0, 1e-3) << angle;
        expectInside(hatch, area);
        expectCovered(hatch, area, 0.8);
    }
}

TEST(HatchTest, ASimpleFillIsOneZigZag) {
    // A rectangle, and a regular 12-gon: convex, so each line is joined to the next.
    PolylineMm dodecagon;
    for (int i = 0; i <= 12; ++i) {
        const double a = i * std::numbers::pi / 6;
        dodecagon.push_back({20 + 10 * std::cos(a), 20 + 10 * std::sin(a)});
    }
    for (const FillArea& area :
         {FillArea{{square(0, 10, true)}, false}, FillArea{{dodecagon}, true}}) {
        const std::vector<PolylineMm> hatch = hatched(area, 1.0, 45.0);
        ASSERT_EQ(hatch.size(), 1u);
        // Back and forth: each line runs the other way from the one before.
        const PolylineMm& path = hatch.front();
        ASSERT_GE(path.size(), 6u);
        for (std::size_t i = 3; i < path.size(); i += 2) {
            const double before = path[i - 2].x_mm - path[i - 3].x_mm;
            const double now = path[i].x_mm - path[i - 1].x_mm;
            EXPECT_LT(before * now, 0.0) << i;
        }
        expectInside(hatch, area);
    }
}

TEST(HatchTest, JoinsNeverLeaveAConcaveArea) {
    // A U and a comb: lines across their gaps are cut, and the joins must not jump them.
    const FillArea u{{{{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}}},
                     false};
    const FillArea comb{{{{0, 0},
                          {40, 0},
                          {40, 20},
                          {35, 20},
                          {35, 3},
                          {25, 20},
                          {20, 20},
                          {20, 3},
                          {12, 20},
                          {5, 20},
                          {5, 3},
                          {0, 20}}},
                        true};
    for (const FillArea* area : {&u, &comb}) {
        for (const double angle : {0.0, 45.0, 90.0, 135.0, 10.0}) {
            const std::vector<PolylineMm> hatch = hatched(*area, 0.7, angle);
            expectInside(hatch, *area);
            expectCovered(hatch, *area, 0.7);
        }
    }
    // Horizontal lines through the U's arms are two pieces each: two zig-zags at least.
    EXPECT_GE(hatched(u, 0.7, 0.0).size(), 2u);
}

constexpr const char* kSvgHead =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="40mm" height="40mm" viewBox="0 0 40 40">)";

convert::DrawingMm readBody(const std::string& body, const convert::ConvertOptions& options) {
    return convert::readSvgText(std::string(kSvgHead) + body + "</svg>", "test.svg", options);
}

bool samePoint(PointMm a, PointMm b) {
    return std::abs(a.x_mm - b.x_mm) < 1e-6 && std::abs(a.y_mm - b.y_mm) < 1e-6;
}

// Whether `drawing` holds the line from `a` to `b`, either way round.
bool holdsLine(const convert::DrawingMm& drawing, PointMm a, PointMm b) {
    return std::any_of(drawing.paths.begin(), drawing.paths.end(), [&](const PolylineMm& path) {
        return path.size() == 2 && ((samePoint(path[0], a) && samePoint(path[1], b)) ||
                                    (samePoint(path[0], b) && samePoint(path[1], a)));
    });
}

TEST(OcclusionTest, ALaterFillCutsAStrokeAtItsEdges) {
    convert::ConvertOptions options;
    options.occlude = true;
    // Y up from the page's foot: the line at y = 10 on the page is 30 mm up.
    const std::string line = R"(<path d="M0 10 H30" stroke="black"/>)";
    const std::string rect = R"(<rect x="10" y="5" width="10" height="10" fill="red"/>)";
    const convert::DrawingMm under = readBody(line + rect, options);
    ASSERT_EQ(under.paths.size(), 3u);
    EXPECT_TRUE(holdsLine(under, {0, 30}, {10, 30}));
    EXPECT_TRUE(holdsLine(under, {20, 30}, {30, 30}));
    // Painted before the line, the fill hides nothing of it; without --occlude neither.
    const convert::DrawingMm over = readBody(rect + line, options);
    ASSERT_EQ(over.paths.size(), 2u);
    EXPECT_TRUE(holdsLine(over, {0, 30}, {30, 30}));
    const convert::DrawingMm plain = readBody(line + rect, convert::ConvertOptions{});
    ASSERT_EQ(plain.paths.size(), 2u);
    EXPECT_TRUE(holdsLine(plain, {0, 30}, {30, 30}));
}

TEST(OcclusionTest, ALaterFillHidesEarlierFillEdgesAndHatch) {
    convert::ConvertOptions options;
    options.occlude = true;
    options.fill = {convert::FillMode::Hatch, 0.5, 0.0};
    // The red square 0..20 under the blue one 10..30: its edge and hatch stop at the blue's edge.
    const convert::DrawingMm drawing =
        readBody(R"(<rect x="0" y="20" width="20" height="20" fill="red" stroke="black"/>)"
                 R"(<rect x="10" y="10" width="20" height="20" fill="blue"/>)",
                 options);
    const FillArea blue{{square(10, 30, true)}, false};
    const FillArea redShown{{{{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}, {0, 0}}},
                            false};
    // The red square's hatch is in its fill's layer, its edge in its stroke's.
    std::vector<PolylineMm> red, edge;
    for (std::size_t i = 0; i < drawing.paths.size(); ++i) {
        const std::vector<PolylineMm> one{drawing.paths[i]};
        expectInside(one, drawing.layers[i] == "#0000ff" ? blue : redShown);
        if (drawing.layers[i] == "#ff0000") red.push_back(drawing.paths[i]);
        if (drawing.layers[i] == "#000000") edge.push_back(drawing.paths[i]);
    }
    // What shows of the red square is still hatched all over, and its edge drawn.
    expectCovered(red, redShown, 0.5);
    EXPECT_FALSE(edge.empty());
}

struct PaintCase {
    const char* name;
    const char* element;
    std::size_t outlines;  // closed paths of 5 points: the square's edge
    bool hatched;
};

class FillPaintTest : public testing::TestWithParam<PaintCase> {};

TEST_P(FillPaintTest, OnlyAFillThatPaintsIsHatched) {
    const PaintCase& c = GetParam();
    convert::ConvertOptions options;
    options.fill = {convert::FillMode::Hatch, 1.0, 45.0};
    const convert::DrawingMm drawing = readBody(c.element, options);
    std::size_t outlines = 0, other = 0;
    for (const PolylineMm& path : drawing.paths) {
        const bool outline = path.size() == 5 && samePoint(path.front(), path.back());
        (outline ? outlines : other) += 1;
    }
    EXPECT_EQ(outlines, c.outlines);
    EXPECT_EQ(other > 0, c.hatched);
    const FillArea area{{square(10, 30, true)}, false};
    expectInside(drawing.paths, area);
    if (c.hatched) expectCovered(drawing.paths, area, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Paints, FillPaintTest,
    testing::Values(
        PaintCase{"none",
                  R"(<rect x="10" y="10" width="20" height="20" fill="none" stroke="red"/>)", 1,
                  false},
        PaintCase{"transparent",
                  R"(<rect x="10" y="10" width="20" height="20" fill="transparent" stroke="red"/>)",
                  1, false},
        PaintCase{"opacity_0",
                  R"(<rect x="10" y="10" width="20" height="20" fill="red" fill-opacity="0"/>)", 0,
                  false},
        PaintCase{"fill_only", R"(<rect x="10" y="10" width="20" height="20" fill="red"/>)", 0,
                  true},
        PaintCase{"fill_and_stroke",
                  R"(<rect x="10" y="10" width="20" height="20" fill="red" stroke="black"/>)", 1,
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HatchTest, ACircleIsHatchedWithinItsEdge) {
    convert::ConvertOptions options;
    options.fill = {convert::FillMode::Hatch, 0.5, 45.0};
    const convert::DrawingMm drawing =
        readBody(R"(<circle cx="18" cy="22" r="14" fill="blue" stroke="black"/>)", options);
    // Four cubics make the circle, at most 0.027 % of the radius outside it; flattened, the edge
    // lies inside them, and so must every hatch line.
    ASSERT_GE(drawing.paths.size(), 2u);
    for (const PolylineMm& path : drawing.paths) {
        for (const PointMm& p : path)
            EXPECT_LE(std::hypot(p.x_mm - 18, p.y_mm - 18), 14 * 1.00028 + 1e-3);
    }
}

TEST(HatchTest, AFillCutByThePageEdgeIsOneZigZag) {
    // A disc on the page's top-left corner: the quarter on the page is convex.
    convert::ConvertOptions options;
    options.fill = {convert::FillMode::Hatch, 0.5, 45.0};
    const convert::DrawingMm drawing =
        readBody(R"(<circle cx="0" cy="0" r="10" fill="blue"/>)", options);
    ASSERT_EQ(drawing.paths.size(), 1u);
    PolylineMm quarter{{0, 40}};
    for (int i = 0; i <= 90; ++i) {
        const double a = i * std::numbers::pi / 180;
        quarter.push_back({10 * std::cos(a), 40 - 10 * std::sin(a)});
    }
    const FillArea shown{{quarter}, false};
    expectInside(drawing.paths, {{quarter}, false});
    expectCovered(drawing.paths, shown, 0.5);
}

TEST(HatchTest, SpacingIsMeasuredOnThePlot) {
    // A 20 mm square fitted into 50 mm: 1 mm apart on the plot, 0.4 mm on the page.
    convert::ConvertOptions options;
    options.fill = {convert::FillMode::Hatch, 1.0, 0.0};
    options.fit_mm = std::array<double, 2>{50.0, 50.0};
    const convert::DrawingMm drawing = convert::prepared(
        readBody(R"(<rect x="10" y="10" width="20" height="20" fill="red"/>)", options), options);
    const std::vector<double> offsets = lineOffsets(drawing.paths, 0.0);
    ASSERT_GE(offsets.size(), 40u);
    for (std::size_t i = 1; i < offsets.size(); ++i) {
        if (offsets[i] - offsets[i - 1] > 1e-6) {
            EXPECT_NEAR(offsets[i] - offsets[i - 1], 1.0, 1e-3);
        }
    }
}

}  // namespace
}  // namespace steptrace::test
