// Keeping the journal of the run in progress.
#include "resume/journalkeeper.h"

#include <unistd.h>

#include <utility>

namespace steptrace {

JournalKeeper::JournalKeeper(std::string path) : path_(std::move(path)) {
    const std::string live = liveJournalPath(path_);
    try {
        makeJournalFolder(path_);
        live_ = std::make_unique<LiveJournal>(live);
    } catch (const JournalError&) {
        // A live part of an earlier run would contradict the text journal of this one.
        ::unlink(live.c_str());
    }
}

bool JournalKeeper::update(const JournalSnapshot& snapshot, std::int64_t nowMs) {
    if (written_ == snapshot) return false;
    // A job's next file is written at once: the live part then holds a run the old text does
    // not name.
    const bool stateChanged = !written_ || written_->state != snapshot.state ||
                              written_->plotSha256 != snapshot.plotSha256;
    if (!stateChanged && nowMs - writtenMs_ < kIntervalMs) return false;
    // On the disk the live part is never older than the text: after a power cut it still
    // names the run's record, or one after it.
    if (live_) live_->sync();
    writeJournal(path_, snapshot);
    written_ = snapshot;
    writtenMs_ = nowMs;
    return true;
}

void JournalKeeper::finish() {
    removeJournal(path_);
    written_.reset();
}

}  // namespace steptrace
