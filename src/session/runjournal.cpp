// Keeping a real run's journal, and giving it up with one warning when it cannot be kept.
#include "session/runjournal.h"

#include <cstdlib>
#include <filesystem>

#include "resume/sha256.h"
#include "text/messages.h"

namespace steptrace {

namespace {

// Feeds a run's journal by two routes: update fills one reused snapshot for the keeper, while
// publish sends record and head through live_. The constructor hashes the files where needed and
// opens the keeper; if that throws, it warns once and the run goes on without a journal. This
// helper falls back to the path as given when it cannot be made absolute.
std::string absolute(const std::string& path) {
    std::error_code failed;
    const std::filesystem::path made = std::filesystem::absolute(path, failed);
    return failed ? path : made.string();
}

}  // namespace

RunJournal::RunJournal(const RunSource& source, double speedFactor, std::ostream& warnings,
                       std::string_view tool)
    : warnings_(warnings), tool_(tool) {
    const std::string path = journalPath(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
    try {
        // Entries keep the job's order, since RunPlace::file indexes files_ directly.
        for (const job::JobPlot& plot : source.job.plots) {
            const std::string sha = plot.sha256.empty() ? sha256OfFile(plot.path) : plot.sha256;
            files_.push_back({absolute(plot.path), sha, LiveRun::keyOf(sha)});
        }
        if (source.jobFile) jobFile_ = absolute(*source.jobFile);
        snapshot_.speedFactor = speedFactor;
        keeper_.emplace(path);
        // Taken last, so an exception on the way here leaves live_ null and publish does nothing.
        live_ = keeper_->live();
    } catch (const std::exception& error) {
        keeper_.reset();
        warn(messages::journalNotWritten(path, error.what()));
    }
}

void RunJournal::warn(std::string_view message) {
    warnings_ << tool_ << message << '\n';
}

void RunJournal::update(const RunPlace& place, JournalState state, std::int64_t nowMs) {
    if (!keeper_ || failed_) return;
    const File& file = files_[place.file];
    if (jobFile_) {
        // The place counts files from 0, the journal from 1: index 2 of 5 files is written as 3
        // and 5.
        snapshot_.job = JournalJob{*jobFile_, static_cast<std::int32_t>(place.file + 1),
                                   static_cast<std::int32_t>(files_.size())};
    }
    snapshot_.plotFile = file.path;
    snapshot_.plotSha256 = file.sha256;
    snapshot_.records = place.records;
    snapshot_.record = place.record;
    snapshot_.headX = place.headX;
    snapshot_.headY = place.headY;
    snapshot_.state = state;
    try {
        keeper_->update(snapshot_, nowMs);
    } catch (const JournalError& error) {
        warn(error.what());
        // Later updates, and finish too, now return early, so the warning is not repeated.
        failed_ = true;
    }
}

void RunJournal::publish(const RunPlace& place) noexcept {
    if (!live_) return;
    live_->publish({files_[place.file].key, place.records},
                   {place.record, place.headX, place.headY});
}

void RunJournal::finish() {
    if (!keeper_ || failed_) return;
    try {
        keeper_->finish();
    } catch (const JournalError& error) {
        warn(error.what());
    }
}

}  // namespace steptrace
