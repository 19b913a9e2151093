// What the twins of a job's files say about the job as one run: where each file starts, and
// how long each one runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "job/jobfile.h"
#include "plot/machinesettings.h"

namespace steptrace {

struct FileTwin {
    std::int32_t startX = 0;  // where the file starts, in steps from the run's origin
    std::int32_t startY = 0;
    std::int64_t ms = 0;  // how long its twin runs
};

// The twins of the job's first `count` files, each alone on a plotter with room for any plot:
// every file steps as its twin alone predicts, and starts where the one before it ended.
// Throws what a load throws.
std::vector<FileTwin> jobTwins(const job::Job& job, std::size_t count,
                               const MachineSettings& settings);

}  // namespace steptrace
