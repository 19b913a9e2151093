// The shortest order: the cycle of ends stays a valid round trip under 2-opt moves, and the
// order is the drawing's paths (some reversed), never longer than keep or nearest, and near
// the best order an exhaustive search finds for small drawings.
#include "convert/pathorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "convert/pentour.h"
#include "convert/shortestorder.h"

namespace steptrace::test {
namespace {

using convert::DrawingMm;
using convert::PathOrder;
using convert::PenTour;
using convert::PointMm;
using convert::PolylineMm;

// The pen-up travels of a cycle, each as an unordered pair of ends.
std::set<std::pair<PenTour::End, PenTour::End>> travelsOf(const PenTour& tour) {
    std::set<std::pair<PenTour::End, PenTour::End>> travels;
    for (std::size_t i = 1; i < tour.size(); i += 2) {
        const PenTour::End a = tour.at(i), b = tour.at((i + 1) % tour.size());
        travels.insert({std::min(a, b), std::max(a, b)});
    }
    return travels;
}

// Every 2-opt move replaces exactly the two travels it names, and the two ends of each path
// stay side by side: checked against the set of travels, not against the moves' arithmetic.
TEST(PenTourTest, TwoOptReplacesExactlyTwoTravels) {
    std::mt19937 random(5);
    for (const std::size_t paths : {1u, 2u, 3u, 7u, 40u}) {
        std::vector<PenTour::End> ends;
        for (PenTour::End end = 0; end < 2 * paths; ++end) ends.push_back(end);
        PenTour tour(ends);
        for (int move = 0; move < 300; ++move) {
            const PenTour::End a = static_cast<PenTour::End>(random() % tour.size());
            const PenTour::End b = static_cast<PenTour::End>(random() % tour.size());
            if (a == b || !tour.sameSide(a, b)) continue;
            const PenTour::End ta = tour.travelTo(a), tb = tour.travelTo(b);
            if (ta == b) continue;
            auto expected = travelsOf(tour);
            expected.erase({std::min(a, ta), std::max(a, ta)});
            expected.erase({std::min(b, tb), std::max(b, tb)});
            expected.insert({std::min(a, b), std::max(a, b)});
            expected.insert({std::min(ta, tb), std::max(ta, tb)});
            tour.record(move % 2 == 0);
            tour.twoOpt(a, b);
            for (std::size_t i = 0; i < tour.size(); i += 2) {
                ASSERT_EQ(tour.at(i + 1), PenTour::partner(tour.at(i)));
            }
            EXPECT_EQ(travelsOf(tour), expected);
            if (move % 2 == 0) {
                // Undone, the travels are those before the move.
                const auto after = travelsOf(tour);
                tour.undo();
                tour.twoOpt(a, b);
                EXPECT_EQ(travelsOf(tour), after);
            }
        }
    }
}

struct OrderCase {
    const char* name;
    DrawingMm drawing;
};

DrawingMm randomLines(unsigned seed, int count, double spread_mm) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> at(0, spread_mm), reach(-5, 5);
    DrawingMm drawing;
    for (int p = 0; p < count; ++p) {
        const PointMm from{at(random), at(random)};
        drawing.paths.push_back({from, {from.x_mm + reach(random), from.y_mm + reach(random)}});
    }
    return drawing;
}

// Many paths on few spots: ends that coincide, and dots.
DrawingMm clustered(unsigned seed) {
    std::mt19937 random(seed);
    DrawingMm drawing;
    for (int p = 0; p < 300; ++p) {
        const double x = 10.0 * static_cast<double>(random() % 4);
        const double y = 10.0 * static_cast<double>(random() % 3);
        if (p % 5 == 0) {
            drawing.paths.push_back({{x, y}});
        } else {
            drawing.paths.push_back({{x, y}, {x + 10.0 * (random() % 2), y + 10.0}});
        }
    }
    return drawing;
}

// Closed squares in a grid, listed column by column.
DrawingMm squares(int side) {
    DrawingMm drawing;
    for (int column = 0; column < side; ++column) {
        for (int row = 0; row < side; ++row) {
            const double x = 5 + column * 3.0, y = 5 + row * 3.0;
            drawing.paths.push_back({{x, y}, {x + 2, y}, {x + 2, y + 2}, {x, y + 2}, {x, y}});
        }
    }
    return drawing;
}

// A serpentine already in its best order: nothing should make it longer.
DrawingMm serpentine() {
    DrawingMm drawing;
    for (int row = 0; row < 30; ++row) {
        const double y = row * 2.0;
        drawing.paths.push_back(row % 2 == 0 ? PolylineMm{{0, y}, {50, y}}
                                             : PolylineMm{{50, y}, {0, y}});
    }
    return drawing;
}

std::vector<OrderCase> orderCases() {
    return {
        {"one path", {{{{5, 5}, {9, 1}}}}},
        {"two paths", {{{{5, 5}, {9, 1}}, {{1, 1}, {2, 2}}}}},
        {"random lines", randomLines(1, 2000, 200)},
        {"few random lines", randomLines(2, 9, 100)},
        {"clustered", clustered(3)},
        {"squares", squares(25)},
        {"serpentine", serpentine()},
        // A speck 1e-12 mm wide, 100 mm from the head: billions of grid cells away.
        {"speck far from the head",
         {{{{90, 50}, {90, 50 + 1e-12}}, {{90, 50}}, {{90 + 1e-12, 50}, {90, 50}}}}},
    };
}

// The key of a path either way round, to match the output's paths with the input's.
std::vector<std::pair<double, double>> keyOf(const PolylineMm& path) {
    std::vector<std::pair<double, double>> key;
    for (const PointMm& p : path) key.emplace_back(p.x_mm, p.y_mm);
    std::vector<std::pair<double, double>> reversed(key.rbegin(), key.rend());
    return std::min(key, reversed);
}

std::multiset<std::vector<std::pair<double, double>>> pathsOf(const DrawingMm& drawing) {
    std::multiset<std::vector<std::pair<double, double>>> paths;
    for (const PolylineMm& path : drawing.paths) paths.insert(keyOf(path));
    return paths;
}

TEST(ShortestOrderTest, IsAPermutationNeverLongerThanKeepOrNearest) {
    for (const OrderCase& c : orderCases()) {
        SCOPED_TRACE(c.name);
        const DrawingMm shortest = convert::orderPaths(c.drawing, PathOrder::Shortest);
        EXPECT_EQ(pathsOf(shortest), pathsOf(c.drawing));
        const double shortest_mm = convert::penUpTravelOf(shortest);
        EXPECT_LE(shortest_mm, convert::penUpTravelOf(c.drawing) + 1e-9);
        EXPECT_LE(
            shortest_mm,
            convert::penUpTravelOf(convert::orderPaths(c.drawing, PathOrder::Nearest)) + 1e-9);
    }
}

// The same drawing gets the same order: the search's budget is counted work, not time (the
// limit of processor time, which a slow machine may reach, is lifted here, so that a loaded or
// instrumented test machine shows the work budget alone).
TEST(ShortestOrderTest, IsTheSameEveryTime) {
    const DrawingMm drawing = randomLines(4, 1500, 150);
    std::vector<convert::OrderedPath> start;
    for (std::size_t p = 0; p < drawing.paths.size(); ++p) start.push_back({p, p % 3 == 0});
    convert::SearchBudget budget = convert::searchBudgetFor(drawing.paths.size());
    budget.cpu_s = 1e9;
    const auto first = convert::shortenedOrder(drawing, start, budget);
    const auto second = convert::shortenedOrder(drawing, start, budget);
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t p = 0; p < first.size(); ++p) {
        EXPECT_EQ(first[p].path, second[p].path);
        EXPECT_EQ(first[p].reversed, second[p].reversed);
    }
}

// The least travel over every order and direction of the paths, by exhaustive search.
double bestTravel_mm(const DrawingMm& drawing) {
    const std::size_t n = drawing.paths.size();
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    double best_mm = INFINITY;
    do {
        for (unsigned flips = 0; flips < (1U << n); ++flips) {
            DrawingMm candidate;
            for (std::size_t i = 0; i < n; ++i) {
                PolylineMm path = drawing.paths[order[i]];
                if ((flips >> i) & 1U) std::reverse(path.begin(), path.end());
                candidate.paths.push_back(path);
            }
            best_mm = std::min(best_mm, convert::penUpTravelOf(candidate));
        }
    } while (std::next_permutation(order.begin(), order.end()));
    return best_mm;
}

// Small drawings: the local search lands on or near the best order, where nearest does not.
TEST(ShortestOrderTest, ComesNearTheBestOrderOfSmallDrawings) {
    double shortestTotal_mm = 0.0, nearestTotal_mm = 0.0, bestTotal_mm = 0.0;
    for (unsigned seed = 10; seed < 30; ++seed) {
        const DrawingMm drawing = randomLines(seed, 6, 60);
        const double best_mm = bestTravel_mm(drawing);
        const double shortest_mm =
            convert::penUpTravelOf(convert::orderPaths(drawing, PathOrder::Shortest));
        EXPECT_GE(shortest_mm, best_mm - 1e-9);
        EXPECT_LE(shortest_mm, best_mm * 1.1) << "seed " << seed;
        shortestTotal_mm += shortest_mm;
        bestTotal_mm += best_mm;
        nearestTotal_mm += convert::penUpTravelOf(convert::orderPaths(drawing, PathOrder::Nearest));
    }
    EXPECT_LE(shortestTotal_mm, bestTotal_mm * 1.02);
    EXPECT_LT(shortestTotal_mm, nearestTotal_mm);
}

// The layers follow their paths into the new order.
TEST(ShortestOrderTest, LayersFollowTheirPaths) {
    DrawingMm drawing = randomLines(6, 200, 100);
    for (std::size_t p = 0; p < drawing.paths.size(); ++p) {
        drawing.layers.push_back(std::to_string(p));
    }
    std::map<std::vector<std::pair<double, double>>, std::string> layerOf;
    for (std::size_t p = 0; p < drawing.paths.size(); ++p) {
        layerOf[keyOf(drawing.paths[p])] = drawing.layers[p];
    }
    const DrawingMm shortest = convert::orderPaths(drawing, PathOrder::Shortest);
    ASSERT_EQ(shortest.layers.size(), shortest.paths.size());
    for (std::size_t p = 0; p < shortest.paths.size(); ++p) {
        EXPECT_EQ(shortest.layers[p], layerOf[keyOf(shortest.paths[p])]);
    }
}

}  // namespace
}  // namespace steptrace::test
