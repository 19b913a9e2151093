// The journal of steptrace-plot's run, kept from the main thread: the run's state goes to
// $XDG_STATE_HOME/steptrace/journal at most once a second and at every pause, resume and stop,
// and goes away when the plot is done. A journal that cannot be written is said once and
// costs the run nothing.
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
    // The plot was done: nothing is left to continue.
    void finish();

private:
    std::optional<JournalKeeper> keeper_;  // none once writing failed
    JournalSnapshot snapshot_;
    std::ostream& warnings_;
};

}  // namespace steptrace::plot
