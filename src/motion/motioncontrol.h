// Motion control: the status poll and the two axis step timers wired to the run sequencer.
//
// The window (or the headless tool) makes one MotionControl over the machine state, the three
// timers and the port access, and binds its commands to it. The handlers and the commands never
// overlap: in the program, each runs on the schedule's thread or inside an exclusive action,
// with the schedule's lock held (docs/threads.md); in tests, on the one thread that steps the
// virtual clock. So nothing here takes a lock of its own. A port access that fails stops all
// three timers and is reported once; no exception leaves a tick handler.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "motion/machine.h"
#include "motion/runsequencer.h"
#include "motion/statusmonitor.h"
#include "timing/ticktimer.h"

namespace steptrace {

class PortAccess;
class PortLostError;

// The three timers, made by the caller (the window's ThreadedTimer3, 5 and 6 in the program,
// virtual in tests).
struct MotionTimers {
    TickTimer& statusPoll;
    TickTimer& xAxis;
    TickTimer& yAxis;
};

class MotionControl {
public:
    // Sets up the timers: the status poll every 10 ms, enabled; the axis timers at 1 ms,
    // disabled.
    MotionControl(Machine& machine, MotionTimers timers, PortAccess& port);
    // Disables the timers and unbinds their handlers.
    ~MotionControl();
    MotionControl(const MotionControl&) = delete;
    MotionControl& operator=(const MotionControl&) = delete;

    // "Start plotter": runs the loaded plot from (1, 1), restarting a run in progress, and
    // resumes the status poll. Does nothing when nothing is loaded.
    void plot_diagram();
    // "stop": halts the status poll and both axes at once and releases the port; nothing is
    // written.
    void stop();
    // Ends a run before a load replaces the records under it.
    void haltAxes();

    // Pause: writes the last byte again with the pen line set, at once, so the pen lifts and
    // no step or direction line changes, and holds the run. The caller freezes the timeline
    // (every timer's wait) until resume(); an axis tick that still comes while paused does
    // nothing. False, and nothing written, when no run is in progress.
    bool pause();
    // Resume: writes the last byte of the run back (its pen bits) and lets the ticks go on.
    // The caller continues the timeline once the pen has settled. False when not paused.
    bool resume();
    bool paused() const { return phase() == RunPhase::Paused; }

    // Between two files of a job, after the first is done: writes the last byte with the pen up
    // and both step lines low, so that the next file's first tick of each axis raises its line
    // as a fresh program's does, and every file of a job steps as its twin alone predicts. The
    // direction lines keep their levels. False when the write failed.
    bool restLines();
    // At a pen change between two files of a job, after restLines: drops the wait each axis
    // timer is halted in, so that the next file's axes begin full waits as a fresh program's
    // do, however long the pen change takes. A file after a pen change (a layer) therefore runs
    // as its twin alone predicts; files with no pen change between them (the parts of a
    // drawing) go on with the waits they were in, and are planned from them.
    void forgetAxisWaits();

    // Runs `records`, pen-up moves that are not part of the plot, through the axis tick
    // handlers from the phases given; the run is Done when the last one ends.
    void travel(std::vector<Record> records, std::int32_t Xphase, std::int32_t Yphase);
    // Starts the plot at `position` with `state`'s phases, step levels and last byte, as the
    // uninterrupted run stood when it armed that record: writes that byte with the pen up (no
    // step line rises if the port already shows its step lines), then arms the record as
    // Next_cord would. Resumes the status poll.
    void startAt(Position position, const RunState& state);

    // The timers' tick handlers, which the constructor binds.
    void statusPollTick();
    void xAxisTick();
    void yAxisTick();
    void Next_cord();

    RunPhase phase() const { return sequencer_.phase(); }
    // Whether an axis timer is enabled with a non-zero interval.
    bool axisTimersArmed() const;
    // Whether the X and the Y timer are halted in a wait that the next run's first tick of that
    // axis finishes (at once, when its end has passed).
    std::pair<bool, bool> keptAxisWaits() const;

    // Reports a failed port access; all three timers are already stopped when it is called.
    void setOnFailure(std::function<void(const std::string& message)> onFailure);
    // Shows each status byte the poll reads.
    void setOnStatus(std::function<void(std::int32_t statusByte)> onStatus);

private:
    void axisTick(const Axis& axis, TickTimer& timer);
    std::string lostAt(const PortLostError& error) const;
    void fail(const std::string& message);
    // Writes `value` to the data register; a failure stops everything and returns false.
    bool write(std::int32_t value);

    Machine& machine_;
    MotionTimers timers_;
    PortAccess& port_;
    RunSequencer sequencer_;
    StatusMonitor statusMonitor_;
    std::function<void(const std::string&)> onFailure_;
};

}  // namespace steptrace
