// Tick lateness in fixed bins: fine up to 10 ms, coarse beyond.
#include "timing/latenesshistogram.h"

#include <algorithm>
#include <cmath>

namespace steptrace {

void LatenessHistogram::add(std::int64_t latenessUs) {
    // A negative lateness counts as 0, because the value indexes the bin array directly.
    const std::int64_t value = std::max<std::int64_t>(latenessUs, 0);
    if (value < kFineLimitUs) {
        ++fine_[static_cast<std::size_t>(value)];
    } else {
        // The cap keeps the index inside the array: 12'345 gives 2'345 / 1'000 = bin 2, and
        // anything from 10 s up lands in the last bin, 9'990.
        const std::int64_t bin = std::min(value, kCoarseLimitUs) - kFineLimitUs;
        ++coarse_[static_cast<std::size_t>(bin / kCoarseStepUs)];
    }
    ++count_;
    // Takes the uncapped value, so the maximum stays exact beyond 10 s.
    max_ = std::max(max_, value);
}

void LatenessHistogram::clear() {
    fine_.fill(0);
    coarse_.fill(0);
    count_ = 0;
    max_ = 0;
}

std::int64_t LatenessHistogram::percentileUs(double fraction) const {
    if (count_ == 0) return 0;
    // The rank of the wanted value among the sorted values, counted from 1.
    const auto rank = static_cast<std::uint64_t>(
        std::max(1.0, std::ceil(std::clamp(fraction, 0.0, 1.0) * static_cast<double>(count_))));
    // Runs on from the fine bins into the coarse ones, which hold the larger values.
    std::uint64_t seen = 0;
    for (std::size_t bin = 0; bin < kFineBins; ++bin) {
        seen += fine_[bin];
        if (seen >= rank) return static_cast<std::int64_t>(bin);
    }
    for (std::size_t bin = 0; bin < kCoarseBins; ++bin) {
        seen += coarse_[bin];
        if (seen >= rank) {
            const std::int64_t upper =
                kFineLimitUs + (static_cast<std::int64_t>(bin) + 1) * kCoarseStepUs - 1;
            // A lone 12'345 sits in bin 2 with upper edge 12'999; the maximum brings the answer
            // back to 12'345.
            return std::min(upper, max_);
        }
    }
    return max_;
}

}  // namespace steptrace
