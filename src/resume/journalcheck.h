// The start-up's check of a journal's plot file, with a bound on how long it may hold the
// caller: the window makes it on its GUI thread.
#pragma once

#include <chrono>

#include "resume/journal.h"

namespace steptrace {

// checkJournal on a thread of its own, waited for at most `bound`: a plot file on a stalled
// mount holds the caller no longer than that, and is then named with no offer. The thread
// copies what it reads and is left to end on its own.
JournalCheck checkJournalWithin(const JournalSnapshot& snapshot, std::chrono::milliseconds bound);

}  // namespace steptrace
