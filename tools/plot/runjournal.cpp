// Keeping steptrace-plot's journal, and giving it up with one warning when it cannot be kept.
#include "runjournal.h"

#include <cstdlib>
#include <filesystem>

#include "resume/sha256.h"
#include "text/messages.h"

namespace steptrace::plot {

RunJournal::RunJournal(const std::string& plotFile, double speedFactor, std::int32_t records,
                       std::ostream& warnings)
    : warnings_(warnings) {
    const std::string path = journalPath(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
    try {
        std::error_code failed;
        // With the error code a path that cannot be resolved does not throw; the name is then kept
        // as given.
        const std::filesystem::path absolute = std::filesystem::absolute(plotFile, failed);
        snapshot_.plotFile = failed ? plotFile : absolute.string();
        snapshot_.plotSha256 = sha256OfFile(plotFile);
        snapshot_.speedFactor = speedFactor;
        snapshot_.records = records;
        // Comes after the hash: when either of them throws, keeper_ stays empty and live_ null, so
        // the other methods do nothing and the run goes on without a journal.
        keeper_.emplace(path);
        live_ = keeper_->live();
        // Ties each published place to this plot by its hash and record count.
        run_ = {LiveRun::keyOf(snapshot_.plotSha256), records};
    } catch (const std::exception& error) {
        warnings_ << "steptrace-plot: " << messages::journalNotWritten(path, error.what()) << '\n';
    }
}

void RunJournal::update(std::int32_t record, std::int32_t headX, std::int32_t headY,
                        JournalState state, std::int64_t nowMs) {
    // Once a write has failed, later calls return here, so the warning is not repeated at every
    // poll.
    if (!keeper_ || failed_) return;
    // Only what moves is set; file, hash, speed and record count stand from the constructor.
    snapshot_.record = record;
    snapshot_.headX = headX;
    snapshot_.headY = headY;
    snapshot_.state = state;
    try {
        keeper_->update(snapshot_, nowMs);
    } catch (const JournalError& error) {
        warnings_ << "steptrace-plot: " << error.what() << '\n';
        failed_ = true;
    }
}

void RunJournal::publish(std::int32_t record, std::int32_t headX, std::int32_t headY) noexcept {
    // Does not look at failed_, so the live part is still published after update() has given up.
    if (live_) live_->publish(run_, {record, headX, headY});
}

void RunJournal::finish() {
    // After a failed update the keeper is not asked to finish either.
    if (!keeper_ || failed_) return;
    try {
        keeper_->finish();
    } catch (const JournalError& error) {
        warnings_ << "steptrace-plot: " << error.what() << '\n';
    }
}

}  // namespace steptrace::plot
