// Running a converted plot the way the program would, and looking at what it did: the
// head's path on the twin, and every axis tick with its virtual time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/geometry.h"
#include "plotter/twinrun.h"

namespace steptrace::test {

// A travel area with the start 20,000 steps from every switch.
inline constexpr PlotterGeometry kRoomyPlotter{40000, 40000, 20000, 20000};

// Loads `plotText` at `speedFactor` after the activation reset and runs it on the twin.
TwinRun runOnTwin(const std::string& plotText, double speedFactor,
                  const PlotterGeometry& geometry = kRoomyPlotter);

// The pen-down length of the twin's path, in steps.
double penDownLength_steps(const TwinRun& run);

// Each drawing vertex, in order, matched to the following twin path vertices within a step
// of it (the nearest of them); returns the largest such distance (per axis, in steps: 0 or
// 1), or -1 when some vertex is never reached.
std::int32_t maxVertexError_steps(const std::vector<convert::StepPath>& paths, const TwinRun& run,
                                  const PlotterGeometry& geometry = kRoomyPlotter);

// One tick of an axis timer during a run.
struct AxisTick {
    char axis;             // 'X' or 'Y'
    std::int64_t time_ms;  // virtual time
    bool endedRecord;      // the tick made the record's last tick and moved the cursor
    bool otherAxisArmed;   // the record it ended also ticks the other axis
};

// Every axis tick of a run of `plotText` on the motion rig (the program's motion control on
// the virtual clock), told apart by which axis's step phase the tick toggled.
std::vector<AxisTick> axisTicks(const std::string& plotText, double speedFactor);

// Record ends that depend on the order of two ticks of different axes within `margin_ms`:
// a tick of the other axis, while that axis was armed in the ending record, that close to
// the end. Returns a description of each.
std::vector<std::string> nearTies(const std::vector<AxisTick>& ticks, std::int64_t margin_ms);

}  // namespace steptrace::test
