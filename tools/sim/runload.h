// What steptrace-sim runs: the plot files or a job, loaded, and the start of a run from a record.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "motion/machine.h"
#include "motion/motioncontrol.h"
#include "options.h"
#include "plot/plotloader.h"
#include "port/simulatedport.h"
#include "report/jsonl.h"
#include "resume/startfromrecord.h"
#include "session/jobrun.h"

namespace steptrace::sim {

using Exclusive = std::function<void(const std::function<void()>&)>;

// Loads the plot files one after another, or the job: the file it runs from when it runs,
// every file otherwise; each load inside `exclusive`. Whether every load succeeded; none when
// the job cannot be read (its load line says why). Throws UsageError for a job given with
// other files, or a --from-record file that the job does not have.
std::optional<bool> loadRun(const Options& options, Machine& machine, MotionControl& motion,
                            LoadDisplay& display, report::JsonlWriter& out,
                            std::function<std::int64_t()> now, const Exclusive& exclusive,
                            std::optional<JobRun>& job);

// Plans the travel of a run from --from-record, from the head at the plotter's start to where
// the twin, from the plot's (or the job's) origin, starts the record, and prints it. Throws
// UsageError for a record the loaded file does not have.
void planFromRecord(const Options& options, const Machine& machine, const PlotterGeometry& geometry,
                    SimulatedBus& bus, const std::optional<JobRun>& job,
                    StartFromRecord& fromRecord, report::JsonlWriter& out);

}  // namespace steptrace::sim
