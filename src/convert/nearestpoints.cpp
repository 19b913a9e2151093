// The k nearest points of every point, over an implicit k-d tree (a median-split index array).
#include "convert/nearestpoints.h"

#include <algorithm>

namespace steptrace::convert {

namespace {

// Finds the nearest neighbours of each point by building one k-d tree and searching it once per
// point. The tree is only an ordering of point indices: the middle of a range is its node, the two
// halves are its subtrees, and the axis alternates with depth. build and visit must therefore
// compute the same middle and start from the same axis. A search descends towards its query first,
// and the distances found there let it skip far subtrees.
double coordinate(const PointMm& point, int axis) {
    return axis == 0 ? point.x_mm : point.y_mm;
}

class KdTree {
public:
    explicit KdTree(const std::vector<PointMm>& points) : points_(points), index_(points.size()) {
        // build only reorders these indices, so results keep the caller's numbering.
        for (std::size_t i = 0; i < index_.size(); ++i) index_[i] = static_cast<std::uint32_t>(i);
        build(0, index_.size(), 0);
    }

    // The `k` points nearest to point `self`, itself left out, nearest first.
    std::vector<std::uint32_t> nearest(std::uint32_t self, std::size_t k) const {
        Search search{points_[self], self, k, {}};
        visit(search, 0, index_.size(), 0);
        // Sorting the heap in ascending order puts the nearest first.
        std::sort_heap(search.best.begin(), search.best.end());
        std::vector<std::uint32_t> found;
        found.reserve(search.best.size());
        for (const Candidate& candidate : search.best) found.push_back(candidate.point);
        return found;
    }

private:
    struct Candidate {
        double squared_mm2;
        std::uint32_t point;
        // Equal distances are ordered by index, so ties come out the same however the tree is laid
        // out.
        bool operator<(const Candidate& other) const {
            return squared_mm2 < other.squared_mm2 ||
                   (squared_mm2 == other.squared_mm2 && point < other.point);
        }
    };
    struct Search {
        PointMm query;
        std::uint32_t self;
        std::size_t k;
        std::vector<Candidate> best;  // a max-heap: the worst kept on top
    };

    void build(std::size_t low, std::size_t high, int axis) {
        if (high - low < 2) return;
        const std::size_t middle = low + (high - low) / 2;
        // Only the middle element needs its sorted place: those before it are no greater on this
        // axis and those after no less, so equal coordinates may fall on either side.
        std::nth_element(index_.begin() + static_cast<std::ptrdiff_t>(low),
                         index_.begin() + static_cast<std::ptrdiff_t>(middle),
                         index_.begin() + static_cast<std::ptrdiff_t>(high),
                         [&](std::uint32_t a, std::uint32_t b) {
                             return coordinate(points_[a], axis) < coordinate(points_[b], axis);
                         });
        build(low, middle, 1 - axis);
        build(middle + 1, high, 1 - axis);
    }

    void offer(Search& search, std::uint32_t point) const {
        // Compared by index, so another point at the same position still counts, at distance 0.
        if (point == search.self) return;
        const double dx = points_[point].x_mm - search.query.x_mm;
        const double dy = points_[point].y_mm - search.query.y_mm;
        const Candidate candidate{dx * dx + dy * dy, point};
        if (search.best.size() < search.k) {
            search.best.push_back(candidate);
            std::push_heap(search.best.begin(), search.best.end());
        } else if (candidate < search.best.front()) {
            std::pop_heap(search.best.begin(), search.best.end());
            search.best.back() = candidate;
            std::push_heap(search.best.begin(), search.best.end());
        }
    }

    void visit(Search& search, std::size_t low, std::size_t high, int axis) const {
        if (low >= high) return;
        const std::size_t middle = low + (high - low) / 2;
        const std::uint32_t point = index_[middle];
        offer(search, point);
        // With the query at 5 and the split at 8 this is -3: the low side goes first, and a full
        // heap whose worst is 4 skips the far side, as 9 > 4.
        const double across_mm = coordinate(search.query, axis) - coordinate(points_[point], axis);
        const bool lowFirst = across_mm < 0.0;
        if (lowFirst) {
            visit(search, low, middle, 1 - axis);
        } else {
            visit(search, middle + 1, high, 1 - axis);
        }
        // The far side can hold a nearer point only within the splitting line's distance.
        if (search.best.size() < search.k ||
            across_mm * across_mm <= search.best.front().squared_mm2) {
            // Equality also leads here, since a point exactly as far as the worst kept can replace
            // it by a smaller index.
            if (lowFirst) {
                visit(search, middle + 1, high, 1 - axis);
            } else {
                visit(search, low, middle, 1 - axis);
            }
        }
    }

    // Held by reference, so the points must outlive the tree.
    const std::vector<PointMm>& points_;
    std::vector<std::uint32_t> index_;
};

}  // namespace

std::vector<std::vector<std::uint32_t>> nearestPoints(const std::vector<PointMm>& points,
                                                      std::size_t k) {
    const KdTree tree(points);
    std::vector<std::vector<std::uint32_t>> neighbours(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        neighbours[i] = tree.nearest(static_cast<std::uint32_t>(i), k);
    }
    return neighbours;
}

}  // namespace steptrace::convert
