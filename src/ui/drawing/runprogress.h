// How far a run has come, told on the twin's timeline rather than by records: a record of a
// minute moves the figure through that minute, where the record count stands still.
#pragma once

#include <cstdint>
#include <vector>

#include "plotter/twinrun.h"
#include "ui/drawing/jobpreview.h"

namespace steptrace::ui {

struct RunProgress {
    std::int64_t twinMs;      // where the run stands on the twin's timeline
    std::int64_t timeLeftMs;  // of the twin's run from there
    std::int32_t permille;    // twinMs of the twin's whole run, 0 to 1000
};

// `runMs` is the run's time since "Start plotter" on its own clock; the record at `position`
// bounds it to that record's span in the twin, so that a run behind or ahead of the twin never
// shows a record it is not on. At or past `endPosition` the run is at the twin's end.
RunProgress runProgress(const TwinRun& twin, std::int32_t position, std::int32_t endPosition,
                        std::int64_t runMs);

// The same over the twin of a whole job, whose files begin at `marks` (none: a plot file):
// `runMs` is on the job's timeline, which says the file the run is in; `position` and
// `endPosition` are of that file's table.
RunProgress jobProgress(const TwinRun& twin, const std::vector<FileMark>& marks,
                        std::int32_t position, std::int32_t endPosition, std::int64_t runMs);

}  // namespace steptrace::ui
