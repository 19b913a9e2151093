// A job's plot files, one after another, on steptrace-sim's one timeline.
#include "jobfiles.h"

namespace steptrace::sim {

JobFiles::JobFiles(job::Job job, bool printRecords, Machine& machine, MotionControl& motion,
                   LoadDisplay& display, report::JsonlWriter& out,
                   std::function<std::int64_t()> now)
    : job_(std::move(job)),
      printRecords_(printRecords),
      machine_(machine),
      motion_(motion),
      display_(display),
      out_(out),
      now_(std::move(now)) {}

bool JobFiles::load(std::size_t file) {
    current_ = file;
    if (!report::loadPlots({job_.plots[file].path}, printRecords_, machine_, motion_, display_,
                           out_)) {
        allLoaded_ = false;
    }
    return allLoaded_;
}

bool JobFiles::loadFirst() {
    return load(0);
}

bool JobFiles::loadAll() {
    for (std::size_t file = 0; file < job_.plots.size(); ++file) load(file);
    return allLoaded_;
}

void JobFiles::announceFirstPen() {
    if (const auto& pen = job_.plots.front().penBefore) out_.penChange(now_(), *pen, 1);
}

bool JobFiles::startNext() {
    const std::size_t next = current_ + 1;
    if (next >= job_.plots.size() || !motion_.restLines()) return false;
    if (const auto& pen = job_.plots[next].penBefore) {
        out_.penChange(now_(), *pen, next + 1);
        motion_.forgetAxisWaits();
    }
    // A file that does not load ends the job there, as a "stop" would: the rest of the job is
    // not what it was made to be.
    if (!load(next)) {
        motion_.stop();
        return false;
    }
    motion_.plot_diagram();
    return true;
}

}  // namespace steptrace::sim
