// Flattening within the tolerance, and the nearest ordering against a plain greedy search.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "convert/flatten.h"
#include "convert/orientation.h"
#include "convert/pathorder.h"

namespace steptrace::test {
namespace {

using convert::PointMm;

// Takes the smallest distance over the segments, so a line of fewer than two points gives INFINITY
// and fails whatever tolerance it is held to.
double distanceToPolyline(PointMm p, const convert::PolylineMm& line) {
    double best = INFINITY;
    for (std::size_t i = 1; i < line.size(); ++i) {
        const double dx = line[i].x_mm - line[i - 1].x_mm;
        const double dy = line[i].y_mm - line[i - 1].y_mm;
        const double length2 = dx * dx + dy * dy;
        // The projection of p along the segment, 0 at its start and 1 at its end; a repeated point
        // has no direction, and dividing by its zero length would give NaN.
        double t =
            length2 == 0
                ? 0
                : ((p.x_mm - line[i - 1].x_mm) * dx + (p.y_mm - line[i - 1].y_mm) * dy) / length2;
        // Past an end, the end itself is nearest: for (0,0)-(10,0) and p (13,4), t is 1.3, cut to
        // 1, and the distance is 5 rather than 4.
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(p.x_mm - (line[i - 1].x_mm + t * dx),
                                         p.y_mm - (line[i - 1].y_mm + t * dy)));
    }
    return best;
}

// Every point of the curve, sampled finely, lies within the tolerance of the polyline, and
// a looser tolerance gives fewer pieces.
TEST(FlattenTest, StaysWithinTheTolerance) {
    // An S that crosses its own chord at the middle: at t = 0.5 both the curve and the chord are
    // at (50, 20), so a flatness check of the midpoint alone would wrongly accept a single
    // straight piece.
    const PointMm p0{0, 0}, p1{0, 80}, p2{100, -40}, p3{100, 40};
    for (const double tolerance : {1.0, 0.1, 0.01}) {
        convert::PolylineMm line{p0};
        convert::flattenCubic(p0, p1, p2, p3, tolerance, line);
        EXPECT_DOUBLE_EQ(line.back().x_mm, p3.x_mm);
        for (int i = 0; i <= 1000; ++i) {
            const double t = i / 1000.0, u = 1 - t;
            const PointMm c{u * u * u * p0.x_mm + 3 * u * u * t * p1.x_mm +
                                3 * u * t * t * p2.x_mm + t * t * t * p3.x_mm,
                            u * u * u * p0.y_mm + 3 * u * u * t * p1.y_mm +
                                3 * u * t * t * p2.y_mm + t * t * t * p3.y_mm};
            // ASSERT rather than EXPECT: one bad sample ends the test instead of printing up to
            // 1001 failures per tolerance.
            ASSERT_LE(distanceToPolyline(c, line), tolerance)
                << "t " << t << " tolerance " << tolerance;
        }
    }
    convert::PolylineMm coarse{p0}, fine{p0};
    convert::flattenCubic(p0, p1, p2, p3, 1.0, coarse);
    convert::flattenCubic(p0, p1, p2, p3, 0.01, fine);
    EXPECT_LT(coarse.size(), fine.size());
}

// The plain greedy order: every remaining path's two ends compared at every turn.
convert::DrawingMm greedy(convert::DrawingMm drawing) {
    // Works on its own copy of the drawing, which the loop empties; every path needs at least one
    // point, since front() and back() are read unchecked.
    convert::DrawingMm ordered;
    PointMm head;
    while (!drawing.paths.empty()) {
        std::size_t best = 0;
        bool reversed = false;
        double bestDistance = INFINITY;
        for (std::size_t i = 0; i < drawing.paths.size(); ++i) {
            for (const bool end : {false, true}) {
                const PointMm p = end ? drawing.paths[i].back() : drawing.paths[i].front();
                const double d = std::hypot(p.x_mm - head.x_mm, p.y_mm - head.y_mm);
                // Strictly less, so on a tie the earlier path wins, and its front before its back;
                // a closed path is therefore never reversed.
                if (d < bestDistance) {
                    bestDistance = d;
                    best = i;
                    reversed = end;
                }
            }
        }
        convert::PolylineMm path = drawing.paths[best];
        if (reversed) std::reverse(path.begin(), path.end());
        // Read after the reversal, so the next search starts from where the pen really stops.
        head = path.back();
        ordered.paths.push_back(path);
        drawing.paths.erase(drawing.paths.begin() + static_cast<std::ptrdiff_t>(best));
    }
    return ordered;
}

// From the origin the four ends lie 10, 20, 5 and 1 away, so the second path goes first, drawn
// from 1 to 5; from there 10 is nearer than 20, and the other path keeps its direction.
TEST(PathOrderTest, NearestReversesAPathWhoseEndIsNearer) {
    const convert::DrawingMm drawing{{{{10, 0}, {20, 0}}, {{5, 0}, {1, 0}}}};
    const convert::DrawingMm ordered = convert::orderPaths(drawing, convert::PathOrder::Nearest);
    ASSERT_EQ(ordered.paths.size(), 2u);
    EXPECT_EQ(ordered.paths[0].front().x_mm, 1);
    EXPECT_EQ(ordered.paths[0].back().x_mm, 5);
    EXPECT_EQ(ordered.paths[1].front().x_mm, 10);
    EXPECT_EQ(convert::orderPaths(drawing, convert::PathOrder::Keep).paths[0].front().x_mm, 10);
}

TEST(PathOrderTest, NearestMatchesThePlainGreedySearch) {
    // A fixed seed, so a failing drawing comes back on the next run.
    std::mt19937 random(99);
    std::uniform_real_distribution<double> coordinate(-50, 250);
    for (int drawingNumber = 0; drawingNumber < 20; ++drawingNumber) {
        convert::DrawingMm drawing;
        for (int p = 0; p < 300; ++p) {
            drawing.paths.push_back({{coordinate(random), coordinate(random)},
                                     {coordinate(random), coordinate(random)}});
        }
        const convert::DrawingMm grid = convert::orderPaths(drawing, convert::PathOrder::Nearest);
        const convert::DrawingMm plain = greedy(drawing);
        // Compares total travel, not the paths one by one; with random coordinates equal distances
        // are very unlikely, so how either search breaks ties hardly matters.
        EXPECT_DOUBLE_EQ(convert::penUpTravelOf(grid), convert::penUpTravelOf(plain));
        EXPECT_LT(convert::penUpTravelOf(grid), convert::penUpTravelOf(drawing));
    }
}

// The point (1, 2) mirrored, then turned counterclockwise about the origin.
TEST(OrientationTest, MirrorsThenTurnsAboutTheOrigin) {
    using convert::Mirror;
    // Only the last case shows the order: mirrored first, (1, 2) becomes (-1, 2) and then (-2,
    // -1), while turning first would end at (2, 1).
    const struct {
        convert::Orientation orientation;
        convert::PointMm expected;
    } cases[] = {
        {{0, Mirror::None}, {1, 2}},  {{1, Mirror::None}, {-2, 1}}, {{2, Mirror::None}, {-1, -2}},
        {{3, Mirror::None}, {2, -1}}, {{0, Mirror::X}, {-1, 2}},    {{0, Mirror::Y}, {1, -2}},
        {{1, Mirror::X}, {-2, -1}},
    };
    for (const auto& c : cases) {
        const convert::DrawingMm drawing = convert::oriented({{{{1, 2}}}}, c.orientation);
        // Compared exactly, which suits quarter turns made by swapping and negating coordinates; a
        // sine and cosine could leave a rounding residue.
        EXPECT_EQ(drawing.paths[0][0].x_mm, c.expected.x_mm) << c.orientation.quarterTurns;
        EXPECT_EQ(drawing.paths[0][0].y_mm, c.expected.y_mm) << c.orientation.quarterTurns;
    }
}

}  // namespace
}  // namespace steptrace::test
