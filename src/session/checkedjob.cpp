// Reading a job for a run, and checking its plot files against their SHA-256.
#include "session/checkedjob.h"

#include "job/jobread.h"
#include "resume/sha256.h"
#include "text/messages.h"

namespace steptrace {

job::Job readCheckedJob(const std::string& path) {
    job::Job job = job::readJobFile(path);
    for (const job::JobPlot& plot : job.plots) {
        if (sha256OfFile(plot.path) != plot.sha256) {
            throw job::JobError(
                messages::malformedJob(path, plot.line, messages::jobPlotChanged(plot.path)));
        }
    }
    return job;
}

}  // namespace steptrace
