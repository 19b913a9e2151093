// A run's place on the twin's timeline.
#include "ui/drawing/runprogress.h"

#include <algorithm>

namespace steptrace::ui {

RunProgress runProgress(const TwinRun& twin, std::int32_t position, std::int32_t endPosition,
                        std::int64_t runMs) {
    std::int64_t twinMs = runMs;
    const auto running =
        std::lower_bound(twin.records.begin(), twin.records.end(), position,
                         [](const TwinRecord& r, std::int32_t p) { return r.position < p; });
    if (running != twin.records.end() && running->position == position) {
        twinMs = std::clamp(twinMs, running->startMs, running->endMs);
    } else if (position >= endPosition) {
        twinMs = twin.endMs;
    }
    twinMs = std::clamp<std::int64_t>(twinMs, 0, twin.endMs);
    const std::int32_t permille =
        twin.endMs > 0 ? static_cast<std::int32_t>(twinMs * 1000 / twin.endMs) : 1000;
    return {twinMs, twin.endMs - twinMs, permille};
}

}  // namespace steptrace::ui
