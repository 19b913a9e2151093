// The pen's round trip as a cycle of path ends, changed by 2-opt moves.
//
// Every path has two ends, and the start of the plot is one more path of length 0 with both
// ends at the origin. The cycle holds the ends in drawing order: positions 2j and 2j + 1 are
// always the two ends of one path (entered at the even one, left at the odd one), and a pen-up
// travel joins each odd position to the next. A 2-opt move swaps two travels for two others by
// reversing the run of paths between them, each path reversed too; reversing the shorter side
// of the cycle gives the same cycle read the other way round, so a move costs at most half
// the cycle.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace steptrace::convert {

class PenTour {
public:
    using End = std::uint32_t;  // path p's first point is end 2p, its last point 2p + 1

    // `ends`: every path's two ends, the two of a path side by side, the entry first.
    explicit PenTour(std::vector<End> ends);

    static End partner(End end) { return end ^ 1U; }
    std::size_t size() const { return ends_.size(); }
    End at(std::size_t position) const { return ends_[position]; }
    std::size_t positionOf(End end) const { return positions_[end]; }
    // The end that `end` is joined to by a pen-up travel.
    End travelTo(End end) const;
    // Whether `a` and `b` are entered from the same side, so that a 2-opt move joins them.
    bool sameSide(End a, End b) const { return ((positions_[a] ^ positions_[b]) & 1U) == 0; }

    // Replaces the travels a–travelTo(a) and b–travelTo(b) with a–b and their two partners
    // travelTo(a)–travelTo(b). `a` and `b` must be on the same side. Returns the swaps made.
    std::size_t twoOpt(End a, End b);
    // Reverses the positions `first`..`last` in place (cyclically, both included), or the rest
    // of the cycle when that is shorter. Returns the swaps made.
    std::size_t reverse(std::size_t first, std::size_t last);

    // While recording, every reversal made is kept, so that `undo` can take them back.
    void record(bool on);
    void undo();

private:
    void reverseRun(std::size_t first, std::size_t length);

    std::vector<End> ends_;               // by position
    std::vector<std::size_t> positions_;  // by end
    bool recording_ = false;
    std::vector<std::pair<std::size_t, std::size_t>> journal_;  // (first, length) of each run
};

}  // namespace steptrace::convert
