// Tick lateness percentiles from the histogram against a sorted list of the same values.
#include "timing/latenesshistogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace steptrace::test {
namespace {

// The reference: the value at rank ceil(fraction × n) of the sorted values.
std::int64_t percentileOf(std::vector<std::int64_t> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(
        std::max(1.0, std::ceil(fraction * static_cast<double>(values.size()))));
    return values[rank - 1];
}

TEST(LatenessHistogramTest, FinePercentilesAreExact) {
    std::mt19937 random(7);
    // Mostly a few µs, now and then a few ms: the shape of real lateness.
    std::lognormal_distribution<double> lateness(2.0, 1.5);
    std::vector<std::int64_t> values;
    LatenessHistogram histogram;
    for (int i = 0; i < 20000; ++i) {
        const auto value = std::min<std::int64_t>(9999, std::llround(lateness(random)));
        values.push_back(value);
        histogram.add(value);
    }
    for (const double fraction : {0.0, 0.01, 0.5, 0.9, 0.99, 0.999, 1.0}) {
        EXPECT_EQ(histogram.percentileUs(fraction), percentileOf(values, fraction)) << fraction;
    }
    EXPECT_EQ(histogram.maxUs(), *std::max_element(values.begin(), values.end()));
    EXPECT_EQ(histogram.count(), values.size());
}

TEST(LatenessHistogramTest, CoarseValuesKeepTheirMillisecondAndTheMaximum) {
    LatenessHistogram histogram;
    for (int i = 0; i < 98; ++i) histogram.add(5);
    histogram.add(25'300);  // 25.3 ms
    histogram.add(-40);     // early counts as on time
    EXPECT_EQ(histogram.percentileUs(0.5), 5);
    EXPECT_EQ(histogram.percentileUs(0.01), 0);
    // In the 25 ms bin, given as its upper edge but never above the maximum.
    EXPECT_EQ(histogram.percentileUs(1.0), 25'300);
    histogram.add(20'000'000);  // beyond the last bin: counted there, kept as the maximum
    EXPECT_EQ(histogram.maxUs(), 20'000'000);
    EXPECT_EQ(histogram.percentileUs(1.0), 10'000'999);
    histogram.clear();
    EXPECT_EQ(histogram.count(), 0u);
    EXPECT_EQ(histogram.percentileUs(0.99), 0);
}

}  // namespace
}  // namespace steptrace::test
