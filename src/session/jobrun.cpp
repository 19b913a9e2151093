// A job's plot files, one after another, as one run on one timeline.
#include "session/jobrun.h"

#include "report/plotloads.h"
#include "text/messages.h"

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
    if (!load(file)) return false;
    ahead_.setBasis(machine_.plot.table);
    stageAfter(file);
    return true;
}

void JobRun::stageAfter(std::size_t file) {
    if (file + 1 < job_.plots.size())
        ahead_.stage(job_.plots[file + 1].path, machine_.settings.speed_factor);
}

// The staged file, swapped in; the file read and prepared now when none was staged, or when
// the speed changed since its staging (its timing would not be what a load now computes).
bool JobRun::loadNext(std::size_t file) {
    if (ahead_.staging()) {
        FileAhead::Staged staged = ahead_.take();
        if (staged.speedFactor == machine_.settings.speed_factor)
            return swapInStaged(file, std::move(staged));
    }
    if (!load(file)) return false;
    ahead_.setBasis(machine_.plot.table);
    stageAfter(file);
    return true;
}

// What loadPlots does for one file, with the file read and prepared already.
bool JobRun::swapInStaged(std::size_t file, FileAhead::Staged&& staged) {
    current_ = file;
    const std::string& path = job_.plots[file].path;
    if (staged.error) {
        out_.loadFailed(path, display_, messages::errorBoxText(*staged.error));
        allLoaded_ = false;
        return false;
    }
    motion_.haltAxes();
    commitStaged(*staged.table, std::move(staged.rest), machine_.plot, display_);
    ahead_.recycle(std::move(staged.table));
    out_.loadOk(path, display_);
    if (printRecords_) report::printLoadedRecords(machine_.plot.table, out_);
    stageAfter(file);
    return true;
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
    if (!loadNext(next)) {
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
