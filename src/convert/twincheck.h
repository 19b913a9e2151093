// The converter's last step: the written plot run on the twin, checked against the plan.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The same for the files of a job (a drawing's parts), `plotTexts` planned as `files`: run one
// after another on one twin as a job run goes from file to file, and held to their plans as
// one, so that each part lands where the next one starts and the last at the start. Throws
// ConvertInternalError also when a record leaves the head anywhere else than planned.
TwinCheck checkOnTwin(const std::vector<std::string>& plotTexts,
                      const std::vector<PlannedPlot>& files, double speedFactor,
                      const ConvertProgress& progress = {});

}  // namespace steptrace::convert
