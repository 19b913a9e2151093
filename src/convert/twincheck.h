// The converter's last step: the written plot run on the twin, checked against the plan.
#pragma once

#include <cstdint>
#include <string_view>

#include "convert/planner.h"

namespace steptrace::convert {

struct TwinCheck {
    std::int64_t run_ms = 0;                // the twin's end of the run
    std::int32_t maxVertexError_steps = 0;  // largest distance (per axis) of a vertex
};

// Loads `plotText` as "Load file" would at `speedFactor` (normal after the activation reset:
// 1.0) and runs it on the twin, with the plotter's switches far from the drawing. Throws
// ConvertInternalError when the run differs from the plan: a record ending at another time,
// a vertex more than one step off, the head not back at the start, a lost step or a closed
// switch. `progress` is told the fraction of the records run after every slice of the run.
TwinCheck checkOnTwin(std::string_view plotText, const PlannedPlot& plan, double speedFactor,
                      const ConvertProgress& progress = {});

}  // namespace steptrace::convert
