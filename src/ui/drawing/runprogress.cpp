// A run's place on the twin's timeline.
#include "ui/drawing/runprogress.h"

#include <algorithm>

namespace steptrace::ui {

namespace {

using Records = std::vector<TwinRecord>::const_iterator;

// Where the run stands on the twin's timeline, held within the running record's span when the
// records [first, last) of one table hold it; `endMs` is where that table's run ends.
std::int64_t twinMsAt(Records first, Records last, std::int64_t endMs, std::int32_t position,
                      std::int32_t endPosition, std::int64_t runMs) {
    // The search needs the records in ascending position and finds the first one at or past the
    // run's position. Only an exact match is the running record.
    const auto running = std::lower_bound(
        first, last, position, [](const TwinRecord& r, std::int32_t p) { return r.position < p; });
    if (running != last && running->position == position) {
        // For a record the twin draws from 4000 to 9000 ms, a run clock of 9500 gives 9000 and one
        // of 3000 gives 4000.
        return std::clamp(runMs, running->startMs, running->endMs);
    }
    // No record matches: past the end the table's run is over; otherwise the run's own clock is
    // the best figure there is, and progressAt bounds it.
    if (position >= endPosition) return endMs;
    return runMs;
}

RunProgress progressAt(const TwinRun& twin, std::int64_t twinMs) {
    twinMs = std::clamp<std::int64_t>(twinMs, 0, twin.endMs);
    // Multiplying before the integer division keeps the fraction: 1500 of 4000 ms gives 375. A
    // twin of no length counts as fully done, which also avoids dividing by zero.
    const std::int32_t permille =
        twin.endMs > 0 ? static_cast<std::int32_t>(twinMs * 1000 / twin.endMs) : 1000;
    return {twinMs, twin.endMs - twinMs, permille};
}

}  // namespace

RunProgress runProgress(const TwinRun& twin, std::int32_t position, std::int32_t endPosition,
                        std::int64_t runMs) {
    return progressAt(twin, twinMsAt(twin.records.begin(), twin.records.end(), twin.endMs, position,
                                     endPosition, runMs));
}

RunProgress jobProgress(const TwinRun& twin, const std::vector<FileMark>& marks,
                        std::int32_t position, std::int32_t endPosition, std::int64_t runMs) {
    if (marks.empty()) return runProgress(twin, position, endPosition, runMs);
    const std::size_t file = fileAt(marks, runMs);
    const bool last = file + 1 >= marks.size();
    // A file's records stop where the next file's begin: with marks at records 0 and 40 of 100,
    // the files hold [0, 40) and [40, 100).
    const std::size_t end = last ? twin.records.size() : marks[file + 1].firstRecord;
    const std::int64_t endMs = last ? twin.endMs : marks[file + 1].startMs;
    const auto first = twin.records.begin();
    return progressAt(twin, twinMsAt(first + static_cast<std::ptrdiff_t>(marks[file].firstRecord),
                                     first + static_cast<std::ptrdiff_t>(end), endMs, position,
                                     endPosition, runMs));
}

}  // namespace steptrace::ui
