// steptrace-plot while its run goes on and when it ends: the journal and progress, the
// terminal's questions at a pause or a pen change, and the lines that close the run.
#include <iostream>

#include "interrupts.h"
#include "plotrun.h"
#include "text/messages.h"

namespace steptrace::plot {

RunEnd PlotRun::waitForEnd() {
    return session_->waitForEnd(std::chrono::milliseconds(20), [this] {
        if (terminateRequested()) {
            stopRun();
        } else if (const int count = interruptCount(); count > interruptsTaken_) {
            // Two Ctrl+C before the first was seen are a stop, as a second one at the question.
            const bool twice = count - interruptsTaken_ >= 2;
            interruptsTaken_ = count;
            if (terminal_ && !twice)
                pauseAndAsk();
            else
                stopRun();
        } else if (const std::optional<std::string> pen = penAwaited()) {
            askForPen(*pen);
        } else {
            keepJournal(JournalState::Running);
            if (progress_) progress_->update(figures());
        }
    });
}

// The pen goes up unless nothing was written yet (the output byte is no pen position then).
void PlotRun::stopRun() {
    session_->stop(writes_ > 0);
}

// Another Ctrl+C or a SIGTERM while the terminal waits is a stop.
bool PlotRun::giveUp() const {
    return terminateRequested() || interruptCount() > interruptsTaken_;
}

std::optional<std::string> PlotRun::penAwaited() {
    std::optional<std::string> pen;
    schedule_->exclusive([&] { pen = session_->penAwaited(); });
    return pen;
}

// Pen up and the timeline held, as "Pause" does; then the terminal decides.
void PlotRun::pauseAndAsk() {
    const std::optional<std::int64_t> pausedAt = session_->pause();
    if (!pausedAt) return;
    const RunPlace place = placeExclusive();
    // The progress line ends before anything else comes on the terminal.
    if (progress_) progress_->finish(figures());
    out_.pause(*pausedAt);
    std::cout.flush();
    keepJournal(JournalState::Paused);
    const PauseAnswer answer = terminal_->ask(
        messages::pausedResumeOrStop(place.record, place.records), [this] { return giveUp(); });
    if (answer == PauseAnswer::Stop || giveUp()) {
        stopRun();
        return;
    }
    if (const std::optional<std::int64_t> resumedAt = session_->resume()) out_.resume(*resumedAt);
    std::cout.flush();
    keepJournal(JournalState::Running);
}

// A pen change holds the run with the pen up until the operator has put the pen in. Without
// a terminal nobody can: the run stops there, and says how to go on.
void PlotRun::askForPen(const std::string& pen) {
    const RunPlace place = placeExclusive();
    if (progress_) progress_->finish(figures());
    std::cout.flush();
    keepJournal(JournalState::Paused);
    const PauseAnswer answer =
        terminal_
            ? terminal_->ask(messages::penChangeResumeOrStop(pen, place.file + 1, place.files),
                             [this] { return giveUp(); })
            : PauseAnswer::Stop;
    if (answer == PauseAnswer::Stop || giveUp()) {
        stopRun();
        return;
    }
    session_->continueAfterPenChange();
    keepJournal(JournalState::Running);
}

// The end, the timing report, and for a run that wrote and did not end, its journal and how
// to go on from where it stopped: on a terminal, and as the last JSON line.
int PlotRun::finish(const RunEnd& end) {
    if (progress_) progress_->finish(figures());
    schedule_->shutDown();
    const std::string_view reason = end.reason;
    out_.end(end.time, reason, writes_, machine_.plot.table.cursor.index());
    out_.timing(schedule_->report());
    std::cout.flush();
    const RunPlace last = placeNow();
    if (reason == "done") {
        journal_->finish();
    } else if (writes_ > 0) {
        journal_->update(last, JournalState::Stopped, elapsedMs());
        const RecordPlace from{static_cast<std::int32_t>(last.file + 1), last.record,
                               source_.jobFile.has_value()};
        const std::string command = continueCommand(options_, from, {last.headX, last.headY});
        out_.continueWith(command);
        std::cout.flush();
        if (progress_) std::cerr << messages::continueWith(command) << '\n';
    }
    if (failure_) {
        std::cerr << "steptrace-plot: " << *failure_ << '\n';
        return kExitFailed;
    }
    return reason == "done" ? kExitDone : reason == "stopped" ? kExitStopped : kExitFailed;
}

}  // namespace steptrace::plot
