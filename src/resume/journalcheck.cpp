// Checking a journal's plot file off the caller's thread, within a bound.
#include "resume/journalcheck.h"

#include <exception>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace steptrace {

// Runs checkJournal on a detached thread and waits up to `bound` for its promise; after that the
// caller gets no offer, only a message naming the plot file.
JournalCheck checkJournalWithin(const JournalSnapshot& snapshot, std::chrono::milliseconds bound) {
    // Owned by both sides, so a result that comes late still has somewhere to go.
    auto result = std::make_shared<std::promise<JournalCheck>>();
    std::future<JournalCheck> checked = result->get_future();
    std::thread([result, snapshot] {
        try {
            result->set_value(checkJournal(snapshot));
        } catch (...) {
            result->set_exception(std::current_exception());
        }
    }).detach();
    if (checked.wait_for(bound) == std::future_status::ready) return checked.get();
    return {false,
            snapshot.plotFile + ": not read within " + std::to_string(bound.count()) + " ms"};
}

}  // namespace steptrace
