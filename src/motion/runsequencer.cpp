// The run sequencer.
#include "motion/runsequencer.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace steptrace {

namespace {

// Timers take the whole interval: a record may wait longer than 65,535 ms between ticks.
std::uint32_t timerInterval(std::int32_t milliseconds) {
    return static_cast<std::uint32_t>(std::max(milliseconds, 0));
}

}  // namespace

RunSequencer::RunSequencer(Machine& machine, TickTimer& xTimer, TickTimer& yTimer)
    : table_(machine.plot.table), run_(machine.run), xTimer_(xTimer), yTimer_(yTimer) {}

void RunSequencer::plot_diagram() {
    // Raising both phases writes nothing: a step line the last run left high gets no rising
    // edge from the first tick of this one.
    run_.Xphase = 1;
    run_.Yphase = 1;
    run_.clearRecordCounts();
    table_.cursor = Position{1, 1};
    travelling_ = false;
    phase_ = RunPhase::Running;
    armFromCursor();
}

void RunSequencer::travel(std::vector<Record> records) {
    travel_ = std::move(records);
    travelRecord_ = 0;
    travelling_ = !travel_.empty();
    run_.clearRecordCounts();
    if (!travelling_) {
        finish();
        return;
    }
    phase_ = RunPhase::Running;
    armFromCursor();
}

void RunSequencer::startAt(Position position) {
    travelling_ = false;
    table_.cursor = position;
    phase_ = RunPhase::Running;
    if (position.index() >= table_.end_position || !position.holdsRecord()) {
        finish();
        return;
    }
    armFromCursor();
}

Record* RunSequencer::current() {
    return travelling_ ? &travel_[travelRecord_] : table_.atCursor();
}

void RunSequencer::Next_cord() {
    // Only the axis that ended the record raised its flag, so the cursor moves once.
    const bool recordEnded = run_.Xdone == 1 || run_.Ydone == 1;
    run_.clearRecordCounts();
    if (recordEnded && !advance()) {
        finish();
        return;
    }
    armFromCursor();
}

void RunSequencer::endRecord(const Axis& axis) {
    run_.*axis.ticks = 0;
    xTimer_.setEnabled(false);
    yTimer_.setEnabled(false);
    run_.*axis.done = 1;
    Next_cord();
}

void RunSequencer::halt(RunPhase phase) {
    xTimer_.setEnabled(false);
    yTimer_.setEnabled(false);
    phase_ = phase;
}

// A record that no axis can tick would leave both timers silent and the run stalled, so it
// is passed over without output (its pen bit never reaches the port), however many follow.
void RunSequencer::armFromCursor() {
    for (;;) {
        const Record& record = *current();
        if (axisCanTick(kXAxis, record) || axisCanTick(kYAxis, record)) {
            arm(record);
            return;
        }
        if (!advance()) {
            finish();
            return;
        }
    }
}

// Moves the cursor on (or to the travel's next move); returns false when it reached
// end_position, the first position the load did not fill (or the travel's end).
bool RunSequencer::advance() {
    if (travelling_) return ++travelRecord_ < travel_.size();
    table_.cursor.advance();
    return table_.cursor.index() < table_.end_position && table_.cursor.holdsRecord();
}

// The axis that did not end the last record finishes the wait it was halted in; the new
// interval applies from its next wait.
void RunSequencer::arm(const Record& record) {
    xTimer_.setInterval(timerInterval(record.Xinterval));
    yTimer_.setInterval(timerInterval(record.Yinterval));
    xTimer_.setEnabled(true);
    yTimer_.setEnabled(true);
}

// The last byte written stays on the port lines.
void RunSequencer::finish() {
    travelling_ = false;
    halt(RunPhase::Done);
}

}  // namespace steptrace
