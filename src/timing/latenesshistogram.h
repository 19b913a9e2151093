// A histogram of tick lateness, for percentiles without keeping every tick.
//
// Fine bins of 1 µs up to 10 ms, coarse bins of 1 ms up to 10 s, and the exact maximum: the
// percentiles that matter (a tick a few hundred µs late) are exact, and a run of days costs the
// same fixed memory as a run of seconds. Adding a value allocates nothing.
#pragma once

#include <array>
#include <cstdint>

namespace steptrace {

class LatenessHistogram {
public:
    void add(std::int64_t latenessUs);
    void clear();

    std::uint64_t count() const { return count_; }
    std::int64_t maxUs() const { return max_; }
    // The smallest lateness that at least `fraction` of the values do not exceed (µs); a value
    // in a coarse bin is given as its bin's upper edge.
    std::int64_t percentileUs(double fraction) const;

    static constexpr std::int64_t kFineLimitUs = 10'000;
    static constexpr std::int64_t kCoarseStepUs = 1'000;
    static constexpr std::int64_t kCoarseLimitUs = 10'000'000;

private:
    static constexpr std::size_t kFineBins = kFineLimitUs;
    static constexpr std::size_t kCoarseBins = (kCoarseLimitUs - kFineLimitUs) / kCoarseStepUs + 1;

    std::array<std::uint64_t, kFineBins> fine_{};
    std::array<std::uint64_t, kCoarseBins> coarse_{};
    std::uint64_t count_ = 0;
    std::int64_t max_ = 0;  // µs
};

}  // namespace steptrace
