// A job read for a run: its file checked whole, and every plot file still the one it names.
#pragma once

#include <string>

#include "job/jobfile.h"

namespace steptrace {

// The job in the file at `path`, its plot paths usable from the working folder. Throws
// FileError when the job or one of its plot files cannot be read, and JobError for a malformed
// job or a plot file whose SHA-256 is not the one the job gives.
job::Job readCheckedJob(const std::string& path);

}  // namespace steptrace
