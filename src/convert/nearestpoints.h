// For each of a set of points, the few others nearest to it.
#pragma once

#include <cstdint>
#include <vector>

#include "convert/geometry.h"

namespace steptrace::convert {

// For each point, up to `k` other points (by index), nearest first. Found over a k-d tree, so
// clustered points (a dense corner of a drawing) cost no more than scattered ones.
std::vector<std::vector<std::uint32_t>> nearestPoints(const std::vector<PointMm>& points,
                                                      std::size_t k);

}  // namespace steptrace::convert
