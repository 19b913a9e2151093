// The run sequencer: starts a run, moves from record to record, and ends the run.
#pragma once

#include <cstddef>
#include <vector>

#include "motion/axisstep.h"
#include "motion/machine.h"
#include "timing/ticktimer.h"

namespace steptrace {

enum class RunPhase {
    Idle,     // no run: none started yet, or a load ended it
    Running,  // a record is armed on the axis timers
    Paused,   // a run held with the pen up; its timeline stands still until it resumes
    Done,     // the run reached end_position
    Stopped,  // "stop" halted it
    Failed,   // a port access failed and everything was stopped
};

class RunSequencer {
public:
    RunSequencer(Machine& machine, TickTimer& xTimer, TickTimer& yTimer);

    // Starts a run from (1, 1) with both step lines' phases raised, passing over records that
    // cannot tick. The caller checks that a plot is loaded.
    void plot_diagram();
    // Runs `records`, moves that are not in the table (a pen-up travel), one after another
    // from the present phases, and ends in Done. The cursor is not touched.
    void travel(std::vector<Record> records);
    // Arms the record at `position` and runs on from it as Next_cord would, with the run state
    // as the caller left it; ends at once when `position` is not before end_position.
    void startAt(Position position);
    // The record the axis ticks work on: the travel's, or the one at the cursor.
    Record* current();
    // After an axis ended the record (both axis timers disabled): moves on to the next record
    // that can tick and arms it, or ends the run at end_position.
    void Next_cord();
    // What an axis tick does when it has made the record's last tick for its axis.
    void endRecord(const Axis& axis);
    // Disables both axis timers, X first, and leaves the run in `phase`.
    void halt(RunPhase phase);

    RunPhase phase() const { return phase_; }
    void setPaused(bool paused) { phase_ = paused ? RunPhase::Paused : RunPhase::Running; }
    bool travelling() const { return travelling_; }

private:
    void armFromCursor();
    bool advance();
    void arm(const Record& record);
    void finish();

    RecordTable& table_;
    RunState& run_;
    TickTimer& xTimer_;
    TickTimer& yTimer_;
    RunPhase phase_ = RunPhase::Idle;
    std::vector<Record> travel_;    // the travel's moves, while travelling_
    std::size_t travelRecord_ = 0;  // the travel's move in progress
    bool travelling_ = false;
};

}  // namespace steptrace
