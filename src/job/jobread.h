// Reading a job from its file, with its plot files' paths made usable from anywhere.
#pragma once

#include <string>

#include "job/jobfile.h"

namespace steptrace::job {

// Whether the file at `path` starts with the job header; false when it cannot be read (the
// load as a plot file then says why).
bool isJobFile(const std::string& path);

// The job in the file at `path`, each relative plot path joined to the job file's folder.
// Throws FileError when the file cannot be read, JobError when it is not a job.
Job readJobFile(const std::string& path);

}  // namespace steptrace::job
