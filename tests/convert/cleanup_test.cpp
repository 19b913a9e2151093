// The clean-up steps, each held to an independent check: merge and simplify stay within their
// tolerance (measured by a distance of this file's own), short paths and dots, passes, the seam of
// closed paths, and segments drawn twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "convert/dedupe.h"
#include "convert/multipass.h"
#include "convert/pathmerge.h"
#include "convert/reloop.h"
#include "convert/simplify.h"
#include "convert/shortpaths.h"

namespace steptrace::test {
namespace {

using convert::DrawingMm;
using convert::PointMm;
using convert::PolylineMm;

double distance(PointMm a, PointMm b) {
    return std::hypot(a.x_mm - b.x_mm, a.y_mm - b.y_mm);
}

// The distance from `p` to the polyline, sampled along each segment every `spacing_mm` at
// most: a second way of measuring than the code under test's projection, too long by at most
// half the spacing.
double distanceToLine(PointMm p, const PolylineMm& line, double spacing_mm = 1e-4) {
    double best = line.size() == 1 ? distance(p, line.front()) : INFINITY;
    for (std::size_t i = 1; i < line.size(); ++i) {
        const double length_mm = distance(line[i - 1], line[i]);
        // No point of a segment lies nearer than its start less its length.
        if (distance(p, line[i - 1]) - length_mm > best) continue;
        const int samples = 1 + static_cast<int>(length_mm / spacing_mm);
        for (int k = 0; k <= samples; ++k) {
            const double t = static_cast<double>(k) / samples;
            const PointMm q{line[i - 1].x_mm + t * (line[i].x_mm - line[i - 1].x_mm),
                            line[i - 1].y_mm + t * (line[i].y_mm - line[i - 1].y_mm)};
            best = std::min(best, distance(p, q));
        }
    }
    return best;
}

double lengthOf(const PolylineMm& path) {
    double length = 0.0;
    for (std::size_t i = 1; i < path.size(); ++i) length += distance(path[i - 1], path[i]);
    return length;
}

PolylineMm wobblyCircle(int points, double radius, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> wobble(-0.05, 0.05);
    PolylineMm circle;
    for (int i = 0; i <= points; ++i) {
        const double a = 2 * M_PI * i / points;
        circle.push_back({50 + (radius + wobble(random)) * std::cos(a),
                          50 + (radius + wobble(random)) * std::sin(a)});
    }
    return circle;
}

// Every input vertex within the tolerance of the simplified path (and the kept vertices a
// subsequence of the input, the ends kept), for tolerances from fine to coarse.
TEST(SimplifyTest, EveryVertexStaysWithinTheTolerance) {
    const PolylineMm circle = wobblyCircle(2000, 30, 1);
    std::size_t previous = circle.size() + 1;
    for (const double tolerance : {0.01, 0.05, 0.2, 1.0, 5.0}) {
        SCOPED_TRACE(tolerance);
        const PolylineMm simple = convert::simplifiedPaths({{circle}}, tolerance).paths.front();
        EXPECT_LT(simple.size(), previous);
        previous = simple.size();
        EXPECT_EQ(simple.front().x_mm, circle.front().x_mm);
        EXPECT_EQ(simple.back().y_mm, circle.back().y_mm);
        std::size_t at = 0;
        for (const PointMm& kept : simple) {
            while (at < circle.size() &&
                   (circle[at].x_mm != kept.x_mm || circle[at].y_mm != kept.y_mm)) {
                ++at;
            }
            ASSERT_LT(at, circle.size()) << "a vertex that was not in the path";
        }
        for (std::size_t i = 0; i < circle.size(); i += 7) {
            EXPECT_LE(distanceToLine(circle[i], simple, tolerance / 50), tolerance * 1.01);
        }
    }
}

// A chain of pieces with small gaps, each reversed at random and shuffled, joins into one
// path when the tolerance spans the gaps, and stays apart when it does not.
TEST(MergeTest, JoinsEndsWithinTheTolerance) {
    std::mt19937 random(3);
    DrawingMm pieces;
    PointMm at{0, 0};
    for (int i = 0; i < 50; ++i) {
        const PointMm next{at.x_mm + 2.0, at.y_mm + (i % 2 == 0 ? 1.0 : -1.0)};
        PolylineMm piece{at, next};
        if (random() % 2) std::reverse(piece.begin(), piece.end());
        pieces.paths.push_back(piece);
        at = {next.x_mm + 0.03, next.y_mm};  // a gap of 0.03 mm to the next piece
    }
    std::shuffle(pieces.paths.begin(), pieces.paths.end(), random);
    const struct {
        double tolerance_mm;
        std::size_t paths;
    } cases[] = {{0.01, 50}, {0.05, 1}, {0.5, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tolerance_mm);
        const DrawingMm merged = convert::mergedPaths(pieces, c.tolerance_mm);
        EXPECT_EQ(merged.paths.size(), c.paths);
        double length = 0.0, pieceLength = 0.0;
        for (const PolylineMm& path : merged.paths) length += lengthOf(path);
        for (const PolylineMm& path : pieces.paths) pieceLength += lengthOf(path);
        // The drawn gaps are all that is added, each within the tolerance.
        EXPECT_GE(length, pieceLength - 1e-9);
        EXPECT_LE(length, pieceLength + 49 * c.tolerance_mm + 1e-9);
        // Every piece's points are drawn.
        for (const PolylineMm& piece : pieces.paths) {
            for (const PointMm& p : piece) {
                double nearest = INFINITY;
                for (const PolylineMm& path : merged.paths) {
                    for (const PointMm& q : path) nearest = std::min(nearest, distance(p, q));
                }
                EXPECT_EQ(nearest, 0.0);
            }
        }
    }
}

// Paths of different layers are never joined, however close their ends.
TEST(MergeTest, KeepsLayersApart) {
    DrawingMm drawing{{{{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}, {{20, 0}, {30, 0}}}};
    drawing.layers = {"red", "blue", "red"};
    const DrawingMm merged = convert::mergedPaths(drawing, 1.0);
    ASSERT_EQ(merged.paths.size(), 3u);
    EXPECT_EQ(merged.layers, (std::vector<std::string>{"red", "blue", "red"}));
}

TEST(ShortPathsTest, DropsShortPathsAndDotsOnlyWhenAsked) {
    const DrawingMm drawing{{{{0, 0}, {0.2, 0}},
                             {{5, 5}},
                             {{1, 1}, {1, 1}},
                             {{0, 0}, {0.3, 0.4}, {0.3, 1.4}},
                             {{9, 9}, {19, 9}}}};
    const struct {
        double minLength_mm;
        bool dropDots;
        std::size_t kept;
    } cases[] = {{0.1, false, 5}, {0.5, false, 4}, {1.0, false, 4},
                 {1.6, false, 3}, {1.6, true, 1},  {0.0, true, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minLength_mm << " " << c.dropDots);
        EXPECT_EQ(convert::withoutShortPaths(drawing, c.minLength_mm, c.dropDots).paths.size(), c.kept);
    }
}

TEST(MultipassTest, RepeatsEachPathWithoutLifting) {
    const PolylineMm square{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    const PolylineMm line{{0, 0}, {3, 4}, {3, 10}};  // 5 + 6 mm
    for (const int passes : {1, 2, 3}) {
        SCOPED_TRACE(passes);
        const DrawingMm drawn = convert::multipassed({{square, line, {{7, 7}}}}, passes);
        ASSERT_EQ(drawn.paths.size(), 3u);
        EXPECT_DOUBLE_EQ(lengthOf(drawn.paths[0]), passes * 40.0);
        EXPECT_DOUBLE_EQ(lengthOf(drawn.paths[1]), passes * 11.0);
        // Back and forth: an even count ends where it started.
        const PointMm end = drawn.paths[1].back();
        const PointMm expected = passes % 2 == 0 ? line.front() : line.back();
        EXPECT_EQ(end.x_mm, expected.x_mm);
        EXPECT_EQ(end.y_mm, expected.y_mm);
        EXPECT_EQ(drawn.paths[2].size(), 1u);
    }
}

// The seam moves to where the travel is shortest; the outline drawn is the same.
TEST(ReloopTest, ClosedPathsStartWhereTheTravelReachesThem) {
    const PolylineMm square{{20, 20}, {30, 20}, {30, 30}, {20, 30}, {20, 20}};
    const PolylineMm turned{{30, 30}, {20, 30}, {20, 20}, {30, 20}, {30, 30}};
    const struct {
        const char* name;
        DrawingMm drawing;
        PointMm seam;  // worked out by hand
    } cases[] = {
        // From the start and back to it: the corner nearest the start.
        {"alone", {{turned}}, {20, 20}},
        // From the start to a path at (60, 0): the lower edge, where the way is straight
        // from (0, 0) ... (60, 0) mirrored in y = 20 to (60, 40): crossing at x = 30.
        {"between", {{turned, {{60, 0}, {70, 0}}}}, {30, 20}},
        // Already best: unchanged.
        {"unchanged", {{square}}, {20, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DrawingMm relooped = convert::relooped(c.drawing);
        const PolylineMm& path = relooped.paths.front();
        EXPECT_NEAR(path.front().x_mm, c.seam.x_mm, 1e-9);
        EXPECT_NEAR(path.front().y_mm, c.seam.y_mm, 1e-9);
        EXPECT_EQ(path.front().x_mm, path.back().x_mm);
        EXPECT_EQ(path.front().y_mm, path.back().y_mm);
        EXPECT_NEAR(lengthOf(path), 40.0, 1e-9);
        for (const PointMm& p : path) EXPECT_LE(distanceToLine(p, square), 1e-6);
        EXPECT_LE(convert::penUpTravelOf(relooped), convert::penUpTravelOf(c.drawing) + 1e-9);
    }
}

// Over many random closed paths between random neighbours, the travel never grows.
TEST(ReloopTest, NeverLengthensTheTravel) {
    std::mt19937 random(8);
    std::uniform_real_distribution<double> at(0, 100);
    DrawingMm drawing;
    for (int p = 0; p < 200; ++p) {
        PolylineMm path;
        for (int k = 0; k < 3 + p % 4; ++k) path.push_back({at(random), at(random)});
        if (p % 3 != 0) path.push_back(path.front());
        drawing.paths.push_back(path);
    }
    const DrawingMm relooped = convert::relooped(drawing);
    EXPECT_LT(convert::penUpTravelOf(relooped), convert::penUpTravelOf(drawing));
    for (std::size_t p = 0; p < drawing.paths.size(); ++p) {
        EXPECT_NEAR(lengthOf(relooped.paths[p]), lengthOf(drawing.paths[p]), 1e-9);
    }
}

TEST(DedupeTest, DrawsEachSegmentOnce) {
    const PolylineMm left{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    const PolylineMm right{{10, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 0}};  // shares x = 10
    PolylineMm backwards = left;
    std::reverse(backwards.begin(), backwards.end());
    const struct {
        const char* name;
        DrawingMm drawing;
        double length_mm;  // worked out by hand
        std::size_t paths;
    } cases[] = {
        {"shared edge", {{left, right}}, 70.0, 2},
        {"twice", {{left, left}}, 40.0, 1},
        {"twice, backwards", {{left, backwards}}, 40.0, 1},
        {"back over itself", {{{{0, 0}, {10, 0}, {0, 0}, {0, 5}}}}, 15.0, 2},
        {"a dot twice", {{{{3, 3}}, {{3, 3}}, {{4, 4}}}}, 0.0, 2},
        {"within a thousandth", {{{{0, 0}, {10, 0}}, {{10.0002, 0}, {0.0001, 0}}}}, 10.0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DrawingMm once = convert::withoutRepeats(c.drawing);
        double length = 0.0;
        for (const PolylineMm& path : once.paths) length += lengthOf(path);
        EXPECT_NEAR(length, c.length_mm, 1e-9);
        EXPECT_EQ(once.paths.size(), c.paths);
    }
}

}  // namespace
}  // namespace steptrace::test
