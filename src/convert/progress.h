// Telling a caller how far a conversion has come, and letting it give up.
#pragma once

#include <functional>

#include "convert/converterror.h"

namespace steptrace::convert {

// Told the fraction of the work done (0 to 1); returns false to cancel the conversion.
using ConvertProgress = std::function<bool(double fraction)>;

// Tells `progress` (when set) that `fraction` is done; throws ConvertCancelled when it answers
// false.
inline void reportProgress(const ConvertProgress& progress, double fraction) {
    if (progress && !progress(fraction)) throw ConvertCancelled("conversion cancelled");
}

// The part of `progress` from `from` to `to`: a step of the work that reports 0 to 1 of its
// own.
inline ConvertProgress progressPart(const ConvertProgress& progress, double from, double to) {
    if (!progress) return {};
    return
        [progress, from, to](double fraction) { return progress(from + (to - from) * fraction); };
}

}  // namespace steptrace::convert
