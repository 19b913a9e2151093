// The journal of a run: enough to pick the run up again after the program was killed or the
// power failed. One small text file under $XDG_STATE_HOME/steptrace/, replaced whole.
//
// The run's owner takes a snapshot on its own thread (a few fields copied, nothing else) and
// hands it to whatever writes the file, so that no write ever happens on the tick path.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace steptrace {

enum class JournalState { Running, Paused, Stopped };

// Where a job's run stands in its job: which of its plot files is running.
struct JournalJob {
    std::string jobFile;     // the job file's path
    std::int32_t file = 1;   // the plot file running, 1..files
    std::int32_t files = 1;  // how many plot files the job has

    bool operator==(const JournalJob&) const = default;
};

struct JournalSnapshot {
    std::string plotFile;    // the plot file's path, as loaded
    std::string plotSha256;  // 64 lower-case hex digits
    double speedFactor = 1.0;
    std::int32_t record = 1;   // the record in progress, 1..records
    std::int32_t records = 1;  // how many records the plot has
    std::int32_t headX = 0;    // the head, in steps from the plot's origin, as commanded
    std::int32_t headY = 0;
    JournalState state = JournalState::Running;
    std::optional<JournalJob> job = std::nullopt;  // the job the plot file is of; none: alone

    bool operator==(const JournalSnapshot&) const = default;
};

// A journal that cannot be read, written or understood; the message is one line.
class JournalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// $XDG_STATE_HOME/steptrace/journal, or ~/.local/state/steptrace/journal when it is not set
// (or not absolute, as the XDG rules have it). Either variable may be null.
std::string journalPath(const char* xdgStateHome, const char* home);

// The journal's text, and the snapshot back from it; a text that is not exactly such a
// journal throws JournalError.
std::string journalText(const JournalSnapshot& snapshot);
JournalSnapshot parseJournal(std::string_view text);

// Makes the folder of the journal at `path`, and the folders above it that are missing, private
// (0700). Throws JournalError.
void makeJournalFolder(const std::string& path);
// Replaces the journal at `path` atomically: a temporary file beside it, made afresh (never
// through a planted name), written and synced, renamed over it, and the folder synced; the
// folder is made private (0700) when missing. Throws JournalError.
void writeJournal(const std::string& path, const JournalSnapshot& snapshot);
// The journal, with the record and head of its live part (livejournal.h) when that holds the
// same run. None when there is no journal; throws JournalError when it cannot be read or
// understood, or is not a regular file (never blocks on a FIFO).
std::optional<JournalSnapshot> readJournal(const std::string& path);
// Removes the journal of a run that ended; no journal is no error.
void removeJournal(const std::string& path);

// Throws JournalError when `snapshot` cannot be a run of the loaded plot of `records` records
// on a plotter whose travel area is `width` x `height` steps: another record count, or a head
// further from the plot's origin than the plotter can travel.
void checkJournalFits(const JournalSnapshot& snapshot, std::int32_t records, std::int32_t width,
                      std::int32_t height);

// What to do with a journal at start-up.
struct JournalCheck {
    bool offer = false;   // the plot file is still the one of the run: offer to continue it
    std::string message;  // the offer, or why there is none
};
// Hashes the journal's plot file now and compares it with the hash kept.
JournalCheck checkJournal(const JournalSnapshot& snapshot);

}  // namespace steptrace
