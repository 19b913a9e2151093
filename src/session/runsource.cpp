// What a run plots: a plot file alone, or a job's plot files.
#include "session/runsource.h"

#include "job/jobread.h"
#include "session/checkedjob.h"

namespace steptrace {

RunSource readRunSource(const std::string& path) {
    if (job::isJobFile(path)) return {readCheckedJob(path), path};
    job::Job alone;
    alone.plots.push_back({path, {}, std::nullopt, 0});
    return {std::move(alone), std::nullopt};
}

}  // namespace steptrace
