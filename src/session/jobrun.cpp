// A job's plot files, one after another, as one run on one timeline.
#include "session/jobrun.h"

#include "report/plotloads.h"

namespace steptrace {

JobRun::JobRun(job::Job job, bool printRecords, bool waitAtPens, Machine& machine,
               MotionControl& motion, LoadDisplay& display, report::JsonlWriter& out,
               std::function<std::int64_t()> now)
    : job_(std::move(job)),
      printRecords_(printRecords),
      waitAtPens_(waitAtPens),
      machine_(machine),
      motion_(motion),
      display_(display),
      out_(out),
      now_(std::move(now)) {}

bool JobRun::load(std::size_t file) {
    current_ = file;
    if (!report::loadPlots({job_.plots[file].path}, printRecords_, machine_, motion_, display_,
                           out_)) {
        allLoaded_ = false;
    }
    return allLoaded_;
}

bool JobRun::loadAt(std::size_t file) {
    return load(file);
}

bool JobRun::loadAll() {
    for (std::size_t file = 0; file < job_.plots.size(); ++file) load(file);
    return allLoaded_;
}

void JobRun::announcePen() {
    if (const auto& pen = job_.plots[current_].penBefore)
        out_.penChange(now_(), *pen, current_ + 1);
}

NextFile JobRun::startNext() {
    const std::size_t next = current_ + 1;
    if (next >= job_.plots.size() || !motion_.restLines()) return NextFile::Over;
    const std::optional<std::string>& pen = job_.plots[next].penBefore;
    // A new layer is planned from a fresh start, so its axes start afresh; the parts of one
    // layer go on with the waits they were in.
    if (pen) {
        out_.penChange(now_(), *pen, next + 1);
        motion_.forgetAxisWaits();
    }
    if (!load(next)) {
        motion_.stop();
        return NextFile::Over;
    }
    if (pen && waitAtPens_) {
        penAwaited_ = pen;
        return NextFile::PenChange;
    }
    motion_.plot_diagram();
    return NextFile::Started;
}

void JobRun::startLoaded() {
    penAwaited_.reset();
    motion_.plot_diagram();
}

}  // namespace steptrace
