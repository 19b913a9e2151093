// What a start from a record will do, worked out beforehand on a machine of its own: where the
// pen-up travel goes and how long the run from there lasts.
#pragma once

#include <cstdint>
#include <vector>

#include "motion/machine.h"
#include "plotter/pathrecorder.h"
#include "plotter/plottermodel.h"
#include "plotter/twinrun.h"

namespace steptrace {

struct FromRecordPreview {
    std::int32_t record = 1;
    std::int32_t originX = 0, originY = 0;  // the plot's origin, in the plotter's steps
    std::int32_t fromX = 0, fromY = 0;      // the head when the run starts, from the plot's origin
    std::int32_t toX = 0, toY = 0;          // where the record starts, from the plot's origin
    std::int32_t travelMoves = 0;           // the travel's single-axis moves
    std::int64_t durationMs = 0;            // travel, pen settle and records record…n
    // The uninterrupted run from the origin (the plotter's steps, ms from its start), and when
    // it started the record.
    std::vector<PathVertex> path;
    std::int64_t recordStartMs = 0;
    // When that run armed and ended each record, for the progress of the run from the record.
    std::vector<TwinRecord> records;
};

// What a start from a record starts from, copied out of the running program.
struct FromRecordRequest {
    Machine loaded;
    PlotterGeometry fromOrigin;  // its start is the plot's origin, in the plotter's steps
    std::int32_t number = 1;
    std::int32_t headX = 0, headY = 0;  // from the plot's origin
    std::uint8_t dataNow = 0;           // the port's data register
};

// Runs the request's plot, as a start from record `number` runs it, on a virtual clock of its
// own: the twin from the plot's origin says where the record starts, the travel goes there
// from the head on a port holding `dataNow`, then the rest of the plot runs.
FromRecordPreview previewFromRecord(const FromRecordRequest& request);

}  // namespace steptrace
