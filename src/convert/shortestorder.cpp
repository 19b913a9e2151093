// 2-opt and Or-opt over each end's nearest ends, then small double bridges while the budget
// lasts (an iterated local search).
//
// A move is looked for from one end x: a new travel from x to one of its nearest ends y pays
// only if it is shorter than x's present travel, and since the nearest ends come first the
// look stops at the first y that is not. Ends whose travels changed are looked at again; the
// search ends when none is left. A double bridge then swaps two short neighbouring runs of
// paths, which no 2-opt or Or-opt move undoes at once; the search after it keeps the change
// only when the whole travel became shorter.
#include "convert/shortestorder.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <deque>
#include <iterator>
#include <random>

#include "convert/nearestpoints.h"
#include "convert/pentour.h"

namespace steptrace::convert {

namespace {

using End = PenTour::End;

constexpr std::size_t kNearestEnds = 10;  // more finds little and costs time
constexpr int kLongestCarry = 3;          // paths an Or-opt move carries at most
// Paths in each run a double bridge swaps: short runs serve scattered strokes best, longer ones
// drawings of long connected runs, so the bridges take turns.
constexpr std::size_t kLongestBridges[] = {4, 30};
// A move must gain more than rounding noise, or two equal orders could swap for ever.
constexpr double kLeastGain_mm = 1e-7;
// Work per path: calibrated so that 10,000 paths take about 1.2 s of processor time here.
constexpr std::int64_t kWorkPerPath = 12000;
// What a double bridge costs besides its moves (choosing, undoing), in the same units.
constexpr std::int64_t kBridgeWork = 40;
// The limit of processor time: 2 s for 10,000 paths, with room for small drawings, whose
// work costs more time per step.
constexpr double kCpuBase_s = 0.5;
constexpr double kCpuPerPath_s = 1.5 / 10000.0;

// The processor time of this thread: unlike the wall clock, it does not run on while other
// programs have the processor, so a busy machine does not cut the search short.
double threadCpu_s() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

class TourSearch {
public:
    TourSearch(std::vector<PointMm> ends, PenTour tour, const SearchBudget& budget)
        : ends_(std::move(ends)),
          nearest_(nearestPoints(ends_, kNearestEnds)),
          tour_(std::move(tour)),
          queued_(ends_.size(), 0),
          budget_(budget),
          deadline_s_(threadCpu_s() + budget.cpu_s) {
        for (End end = 0; end < ends_.size(); ++end) push(end);
    }

    void descend();
    void bridgeWhileBudgetLasts();
    const PenTour& tour() const { return tour_; }

private:
    double distance(End a, End b) const {
        return std::hypot(ends_[a].x_mm - ends_[b].x_mm, ends_[a].y_mm - ends_[b].y_mm);
    }
    void push(End end) {
        if (queued_[end]) return;
        queued_[end] = 1;
        queue_.push_back(end);
    }
    bool spent();
    bool improveFrom(End x);
    bool tryTwoOpt(End x, End y, double firstGain_mm);
    bool tryCarry(End x, End y, double firstGain_mm);
    void carry(End x, End e, End y);
    bool bridge(std::mt19937& random);

    std::vector<PointMm> ends_;  // each end's point
    std::vector<std::vector<std::uint32_t>> nearest_;
    PenTour tour_;
    std::vector<char> queued_;
    std::deque<End> queue_;  // ends whose travel may be improved
    SearchBudget budget_;
    double deadline_s_;  // in this thread's processor time
    std::int64_t work_ = 0;
    std::int64_t clockChecks_ = 0;
    bool spent_ = false;
    std::size_t bridges_ = 0;  // tried so far
    double gained_mm_ = 0.0;   // travel saved since the search began
};

bool TourSearch::spent() {
    if (!spent_ && work_ >= budget_.work) spent_ = true;
    if (!spent_ && (++clockChecks_ & 255) == 0 && threadCpu_s() > deadline_s_) spent_ = true;
    return spent_;
}

void TourSearch::descend() {
    while (!queue_.empty() && !spent()) {
        const End x = queue_.front();
        queue_.pop_front();
        queued_[x] = 0;
        if (improveFrom(x)) push(x);
    }
}

bool TourSearch::improveFrom(End x) {
    const End travel = tour_.travelTo(x);
    const double travel_mm = distance(x, travel);
    for (const End y : nearest_[x]) {
        ++work_;
        const double firstGain_mm = travel_mm - distance(x, y);
        if (firstGain_mm <= kLeastGain_mm) break;
        if (y == travel) continue;
        if (tour_.sameSide(x, y) && tryTwoOpt(x, y, firstGain_mm)) return true;
        if (tryCarry(x, y, firstGain_mm)) return true;
    }
    return false;
}

// Travels x–tx and y–ty become x–y and tx–ty.
bool TourSearch::tryTwoOpt(End x, End y, double firstGain_mm) {
    const End tx = tour_.travelTo(x);
    const End ty = tour_.travelTo(y);
    const double gain_mm = firstGain_mm + distance(y, ty) - distance(tx, ty);
    if (gain_mm <= kLeastGain_mm) return false;
    work_ += static_cast<std::int64_t>(tour_.twoOpt(x, y));
    gained_mm_ += gain_mm;
    for (const End end : {x, tx, y, ty}) push(end);
    return true;
}

// The run of one to three paths that starts at x (away from its travel) is carried between y
// and ty, x beside y: travels tx–x, e–te, y–ty become tx–te, y–x, e–ty.
bool TourSearch::tryCarry(End x, End y, double firstGain_mm) {
    const End tx = tour_.travelTo(x);
    const End ty = tour_.travelTo(y);
    End e = PenTour::partner(x);
    for (int run = 1; run <= kLongestCarry; ++run) {
        if (run > 1) {
            const End next = tour_.travelTo(e);
            if (next == tx || PenTour::partner(next) == tx) return false;
            e = PenTour::partner(next);
        }
        // y inside the run: nothing to carry it to.
        if (y == e || y == PenTour::partner(e)) return false;
        const End te = tour_.travelTo(e);
        if (y == te) continue;
        const double gain_mm =
            firstGain_mm + distance(e, te) + distance(y, ty) - distance(tx, te) - distance(e, ty);
        if (gain_mm > kLeastGain_mm) {
            carry(x, e, y);
            gained_mm_ += gain_mm;
            for (const End end : {x, tx, e, te, y, ty}) push(end);
            return true;
        }
    }
    return false;
}

// The carry as two or three 2-opt moves; which depends on the side y lies on.
void TourSearch::carry(End x, End e, End y) {
    const End tx = tour_.travelTo(x);
    const End te = tour_.travelTo(e);
    const End ty = tour_.travelTo(y);
    if (tour_.sameSide(tx, ty)) {
        // tx [x..e] te … ty y  →  tx ty … te e..x y  →  tx te … ty e..x y
        work_ += static_cast<std::int64_t>(tour_.twoOpt(tx, ty));
        work_ += static_cast<std::int64_t>(tour_.twoOpt(tx, te));
        return;
    }
    // tx [x..e] te … y ty  →  tx y … te e..x ty  →  tx te … y e..x ty  →  tx te … y x..e ty
    work_ += static_cast<std::int64_t>(tour_.twoOpt(tx, y));
    work_ += static_cast<std::int64_t>(tour_.twoOpt(tx, te));
    work_ += static_cast<std::int64_t>(tour_.twoOpt(y, x));
}

// Swaps two short neighbouring runs B and C (A B C D → A C B D), searches, and keeps the
// result if the travel is shorter. Returns false once the budget is spent.
bool TourSearch::bridge(std::mt19937& random) {
    const std::size_t paths = tour_.size() / 2;
    const std::size_t bound = kLongestBridges[bridges_++ % std::size(kLongestBridges)];
    const std::size_t longest = std::max<std::size_t>(1, std::min(bound, paths / 4));
    const std::size_t n = tour_.size();
    const std::size_t a = 2 * (random() % paths) + 1;  // an odd position: a path's exit
    const std::size_t lengthB = 2 * (1 + random() % longest);
    const std::size_t lengthC = 2 * (1 + random() % longest);
    const auto at = [&](std::size_t offset) { return tour_.at((a + offset) % n); };
    const End endA = at(0), firstB = at(1), lastB = at(lengthB), firstC = at(lengthB + 1),
              lastC = at(lengthB + lengthC), firstD = at(lengthB + lengthC + 1);
    const double change_mm = distance(endA, firstC) + distance(lastC, firstB) +
                             distance(lastB, firstD) - distance(endA, firstB) -
                             distance(lastB, firstC) - distance(lastC, firstD);
    const double before_mm = gained_mm_;
    tour_.record(true);
    tour_.reverse((a + 1) % n, (a + lengthB + lengthC) % n);
    tour_.reverse((a + 1) % n, (a + lengthC) % n);
    tour_.reverse((a + lengthC + 1) % n, (a + lengthB + lengthC) % n);
    work_ += kBridgeWork + static_cast<std::int64_t>(lengthB + lengthC);
    gained_mm_ -= change_mm;
    for (const End end : {endA, firstB, lastB, firstC, lastC, firstD}) push(end);
    descend();
    if (gained_mm_ <= before_mm + kLeastGain_mm) {
        tour_.undo();
        gained_mm_ = before_mm;
        for (const End end : queue_) queued_[end] = 0;
        queue_.clear();
    }
    tour_.record(false);
    return !spent();
}

void TourSearch::bridgeWhileBudgetLasts() {
    // Four paths at least, so that the two runs and the rest do not overlap.
    if (tour_.size() / 2 < 8) return;
    std::mt19937 random(25);  // fixed: the same drawing always gets the same order
    while (bridge(random)) {
    }
}

PenTour tourOf(const std::vector<OrderedPath>& order, std::size_t paths) {
    std::vector<End> ends;
    ends.reserve(2 * order.size() + 2);
    // The start is path `paths`, of length 0 at the origin.
    ends.push_back(static_cast<End>(2 * paths));
    ends.push_back(static_cast<End>(2 * paths + 1));
    for (const OrderedPath& placed : order) {
        const End first = static_cast<End>(2 * placed.path + (placed.reversed ? 1 : 0));
        ends.push_back(first);
        ends.push_back(PenTour::partner(first));
    }
    return PenTour(std::move(ends));
}

// The order read from the start's exit round the cycle.
std::vector<OrderedPath> orderOf(const PenTour& tour, std::size_t paths) {
    const std::size_t n = tour.size();
    const End startExit = tour.at(tour.positionOf(static_cast<End>(2 * paths)) | 1U);
    std::vector<OrderedPath> order;
    order.reserve(n / 2 - 1);
    for (std::size_t k = 1; k < n / 2; ++k) {
        const End entry = tour.at((tour.positionOf(startExit) + 2 * k - 1) % n);
        order.push_back({entry / 2, (entry & 1U) != 0});
    }
    return order;
}

}  // namespace

SearchBudget searchBudgetFor(std::size_t paths) {
    const double count = static_cast<double>(paths);
    return {kWorkPerPath * static_cast<std::int64_t>(paths), kCpuBase_s + kCpuPerPath_s * count};
}

std::vector<OrderedPath> shortenedOrder(const DrawingMm& drawing,
                                        const std::vector<OrderedPath>& start,
                                        const SearchBudget& budget) {
    const std::size_t paths = drawing.paths.size();
    std::vector<PointMm> ends(2 * paths + 2);
    for (std::size_t p = 0; p < paths; ++p) {
        ends[2 * p] = drawing.paths[p].front();
        ends[2 * p + 1] = drawing.paths[p].back();
    }
    TourSearch search(std::move(ends), tourOf(start, paths), budget);
    search.descend();
    search.bridgeWhileBudgetLasts();
    return orderOf(search.tour(), paths);
}

}  // namespace steptrace::convert
