// The journal of steptrace-plot's run: the run's state goes to $XDG_STATE_HOME/steptrace/journal
// from the main thread at most once a second and at every pause, resume and stop, its record
// and head to the journal's live part from the schedule's thread at every write and tick, and
// the journal goes away when the plot is done. A journal that cannot be written is said once
// and costs the run nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "resume/journalkeeper.h"

namespace steptrace::plot {

class RunJournal {
public:
    // For the plot file `plotFile` at `speedFactor`, warnings to `warnings`.
    RunJournal(const std::string& plotFile, double speedFactor, std::int32_t records,
               std::ostream& warnings);

    // The run at `nowMs` of a steady clock: the record in progress and the commanded head,
    // in steps from the plot's origin.
    void update(std::int32_t record, std::int32_t headX, std::int32_t headY, JournalState state,
                std::int64_t nowMs);
    // The same, as it stands at this tick or write, to the live part; on the schedule's
    // thread (or in its exclusive actions) only, and never blocks.
    void publish(std::int32_t record, std::int32_t headX, std::int32_t headY) noexcept;
    // The plot was done: nothing is left to continue.
    void finish();

private:
    std::optional<JournalKeeper> keeper_;  // none when the journal cannot be kept at all
    bool failed_ = false;                  // a write failed: the journal is kept no more
    LiveJournal* live_ = nullptr;          // the keeper's, for the schedule's thread
    LiveRun run_;
    JournalSnapshot snapshot_;
    std::ostream& warnings_;
};

}  // namespace steptrace::plot
