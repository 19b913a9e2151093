// The pen's round trip as a cycle of path ends: positions, travels and reversals.
#include "convert/pentour.h"

#include <cassert>
#include <utility>

namespace steptrace::convert {

PenTour::PenTour(std::vector<End> ends) : ends_(std::move(ends)), positions_(ends_.size()) {
    for (std::size_t i = 0; i < ends_.size(); ++i) positions_[ends_[i]] = i;
}

PenTour::End PenTour::travelTo(End end) const {
    const std::size_t n = ends_.size();
    const std::size_t position = positions_[end];
    return (position & 1U) != 0 ? ends_[(position + 1) % n] : ends_[(position + n - 1) % n];
}

std::size_t PenTour::twoOpt(End a, End b) {
    assert(sameSide(a, b));
    const std::size_t n = ends_.size();
    // Left at an odd position, a's travel goes forward: reverse from its travel's end to b.
    // Entered at an even one, it comes from behind: reverse from a to b's travel's start.
    if ((positions_[a] & 1U) != 0) return reverse((positions_[a] + 1) % n, positions_[b]);
    return reverse(positions_[a], (positions_[b] + n - 1) % n);
}

std::size_t PenTour::reverse(std::size_t first, std::size_t last) {
    const std::size_t n = ends_.size();
    const std::size_t length = (last + n - first) % n + 1;
    if (2 * length <= n) {
        reverseRun(first, length);
        return length / 2;
    }
    reverseRun((last + 1) % n, n - length);
    return (n - length) / 2;
}

void PenTour::reverseRun(std::size_t first, std::size_t length) {
    const std::size_t n = ends_.size();
    if (recording_) journal_.emplace_back(first, length);
    std::size_t low = first;
    std::size_t high = (first + length + n - 1) % n;
    for (std::size_t k = 0; k < length / 2; ++k) {
        std::swap(ends_[low], ends_[high]);
        positions_[ends_[low]] = low;
        positions_[ends_[high]] = high;
        low = (low + 1) % n;
        high = (high + n - 1) % n;
    }
}

void PenTour::record(bool on) {
    recording_ = on;
    journal_.clear();
}

void PenTour::undo() {
    // A reversal is its own inverse: replayed last first, the runs restore the cycle.
    const bool wasRecording = recording_;
    recording_ = false;
    for (auto run = journal_.rbegin(); run != journal_.rend(); ++run) {
        reverseRun(run->first, run->second);
    }
    journal_.clear();
    recording_ = wasRecording;
}

}  // namespace steptrace::convert
