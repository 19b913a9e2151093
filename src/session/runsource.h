// What a run plots: a plot file alone, or a job's plot files one after another.
#pragma once

#include <optional>
#include <string>

#include "job/jobfile.h"

namespace steptrace {

struct RunSource {
    job::Job job;                        // a lone plot file is a job of one file, no pen, no hash
    std::optional<std::string> jobFile;  // the job file's path, when the run is a job's
};

// The run of the file at `path`: a job (checked as readCheckedJob does, and throwing as it
// does) when the file starts with the job header, else the plot file alone.
RunSource readRunSource(const std::string& path);

}  // namespace steptrace
