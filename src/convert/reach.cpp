// How large a drawing may be.
#include "convert/reach.h"

#include <algorithm>
#include <cmath>

#include "convert/converterror.h"
#include "text/messages.h"

namespace steptrace::convert {

namespace {

// Coordinates beyond this many steps could not be plotted within the record table anyway
// (64,770 records of at most 4,999 steps), and would overflow the step arithmetic.
constexpr double kMaxReach_steps = 1e8;

}  // namespace

void checkReach(const ExtentMm& extent, double steps_per_mm) {
    if (extent.empty) return;
    const double reachX_mm = std::max(std::abs(extent.minX_mm), std::abs(extent.maxX_mm));
    const double reachY_mm = std::max(std::abs(extent.minY_mm), std::abs(extent.maxY_mm));
    if (!(std::max(reachX_mm, reachY_mm) * steps_per_mm <= kMaxReach_steps)) {
        throw ConvertError(messages::drawingTooLarge(reachX_mm, reachY_mm, steps_per_mm));
    }
}

double fitFactor(const ExtentMm& extent, const std::array<double, 2>& fit_mm) {
    const double w = extent.width_mm();
    const double h = extent.height_mm();
    if (w <= 0.0 && h <= 0.0) return 1.0;
    if (w <= 0.0) return fit_mm[1] / h;
    if (h <= 0.0) return fit_mm[0] / w;
    return std::min(fit_mm[0] / w, fit_mm[1] / h);
}

}  // namespace steptrace::convert
