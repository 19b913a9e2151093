// Keeping the journal of the run in progress.
#include "resume/journalkeeper.h"

#include <utility>

namespace steptrace {

JournalKeeper::JournalKeeper(std::string path) : path_(std::move(path)) {}

bool JournalKeeper::update(const JournalSnapshot& snapshot, std::int64_t nowMs) {
    if (written_ == snapshot) return false;
    const bool stateChanged = !written_ || written_->state != snapshot.state;
    if (!stateChanged && nowMs - writtenMs_ < kIntervalMs) return false;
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
