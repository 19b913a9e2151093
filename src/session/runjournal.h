// The journal of a real run: the run's state goes to $XDG_STATE_HOME/steptrace/journal from the
// caller's thread at most once a second and at every pause, resume and stop, its file, record
// and head to the journal's live part from the schedule's thread at every write and tick, and
// the journal goes away when the run is done. A job's journal names the job and the file within
// it, with that file's SHA-256. A journal that cannot be written is said once and costs the run
// nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "resume/journalkeeper.h"
#include "session/runplace.h"
#include "session/runsource.h"

namespace steptrace {

class RunJournal {
public:
    // For the run of `source` at `speedFactor`; warnings to `warnings`, after `tool` ("name: ").
    RunJournal(const RunSource& source, double speedFactor, std::ostream& warnings,
               std::string_view tool);

    // The run at `nowMs` of a steady clock.
    void update(const RunPlace& place, JournalState state, std::int64_t nowMs);
    // The same, as it stands at this tick or write, to the live part; on the schedule's
    // thread (or in its exclusive actions) only, and never blocks.
    void publish(const RunPlace& place) noexcept;
    // The run was done: nothing is left to continue.
    void finish();

private:
    struct File {
        std::string path;    // absolute where it can be made so
        std::string sha256;  // as the job gives it, or hashed now for a lone plot
        std::uint64_t key = 0;
    };
    void warn(std::string_view message);

    std::vector<File> files_;
    std::optional<std::string> jobFile_;
    std::optional<JournalKeeper> keeper_;  // none when the journal cannot be kept at all
    bool failed_ = false;                  // a write failed: the journal is kept no more
    LiveJournal* live_ = nullptr;          // the keeper's, for the schedule's thread
    JournalSnapshot snapshot_;
    std::ostream& warnings_;
    std::string tool_;
};

}  // namespace steptrace
