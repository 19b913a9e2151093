// Keeps the journal of the run in progress up to date without writing it at every record: at
// most once a second while the run goes on, at once when it is paused, stopped or goes on to a
// job's next file, and not at
// all once it has ended. Between two writes the journal's live part (livejournal.h), which the
// run updates on every tick, says where the run stands.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "resume/journal.h"
#include "resume/livejournal.h"

namespace steptrace {

class JournalKeeper {
public:
    static constexpr std::int64_t kIntervalMs = 1000;  // the longest the text journal lags

    // Makes the journal's folder and maps its live part; without them (a folder that cannot
    // be written) the text journal alone is kept.
    explicit JournalKeeper(std::string path);

    // The live part for the run to publish to on every tick; none when it could not be made.
    LiveJournal* live() { return live_.get(); }

    // The run as it stands at `nowMs` (any steady clock). Writes the journal when it differs
    // from the one written last and either its state changed (a pause, a resume, a stop) or a
    // second has passed since that write. True when it wrote. Throws JournalError.
    bool update(const JournalSnapshot& snapshot, std::int64_t nowMs);
    // The run ended: its journal goes, so nothing is offered at the next start.
    void finish();

private:
    std::string path_;
    std::unique_ptr<LiveJournal> live_;
    std::optional<JournalSnapshot> written_;
    std::int64_t writtenMs_ = 0;
};

}  // namespace steptrace
