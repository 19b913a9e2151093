// Shortening the pen-up travel of an order of paths by local search.
#pragma once

#include <cstdint>
#include <vector>

#include "convert/geometry.h"

namespace steptrace::convert {

// A path's place in an order: which path, and whether it is drawn from its last point.
struct OrderedPath {
    std::size_t path = 0;
    bool reversed = false;
};

// How long the search may go on: a count of elementary steps (a candidate looked at, an end
// moved), so that the same drawing always gets the same order, and a limit of processor time
// that only a machine far slower than usual reaches.
struct SearchBudget {
    std::int64_t work = 0;
    double cpu_s = 0.0;
};

// The budget for a drawing of `paths` paths: it grows with them, about 1.2 s of processor time
// for 10,000 on the development machine, and never more than 2 s (0.5 s + 0.15 ms a path).
SearchBudget searchBudgetFor(std::size_t paths);

// `start` (every path of `drawing` once; none may be empty) shortened: 2-opt moves that reverse a
// run of paths, and Or-opt moves that carry one to three paths elsewhere, either way round, over
// each end's nearest ends; then, while the budget lasts, small random double bridges kept
// where the search after them gives a shorter travel. Never longer than `start`.
std::vector<OrderedPath> shortenedOrder(const DrawingMm& drawing,
                                        const std::vector<OrderedPath>& start,
                                        const SearchBudget& budget);

}  // namespace steptrace::convert
