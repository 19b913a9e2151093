// The planner: records whose counts put the head exactly on every vertex of the drawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "convert/geometry.h"
#include "convert/plotrecord.h"
#include "convert/progress.h"
#include "plot/recordtable.h"

namespace steptrace::convert {

// A vertex of the drawing and how many records lead to it.
struct VertexMark {
    std::size_t recordsBefore;  // the head stands on the vertex after this many records
    StepPoint target;
};

struct PlannedPlot {
    std::vector<PlotRecord> records;
    std::vector<std::int64_t> recordEnd_ms;  // predicted end of each record
    std::vector<StepPoint> recordEnd;        // predicted head after each record
    std::vector<VertexMark> vertices;        // every vertex, and the return to the start
    std::int64_t run_ms = 0;                 // predicted end of the run
};

// Plans the pen-up travel to each path, the path drawn pen down, and the pen-up return to the
// start (0, 0), for a run at `speedFactor`. A path of one point is a dot: the pen lowered and
// raised on it, with no step between where the run allows it, else after one step onto it. Throws
// ConvertError as soon as the plan needs more than `maxRecords` records, so that a drawing far too
// long costs no more than a full table. `progress` is told after every path planned.
PlannedPlot planPlot(const std::vector<StepPath>& paths, double speedFactor,
                     std::size_t maxRecords = Position::kCapacity,
                     const ConvertProgress& progress = {});

// Plans a drawing too large for one table as the parts of a job, cut between paths: each
// part as many whole paths as fit `maxRecords` records, from where the part before leaves the
// run (nextFileStart), and only the last part returns to the start. Dots come from nearby
// wherever that helps. Throws ConvertError when one path alone does not fit.
std::vector<PlannedPlot> planParts(const std::vector<StepPath>& paths, double speedFactor,
                                   std::size_t maxRecords = Position::kCapacity,
                                   const ConvertProgress& progress = {});

// The fewest records that any plan of `paths` needs: each move from the start through every
// vertex and back takes one record per 5,000 steps (a record's longest count) or part of it.
std::int64_t fewestRecords(const std::vector<StepPath>& paths);

}  // namespace steptrace::convert
