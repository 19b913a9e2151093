// The twin: a run of the loaded plot on the virtual clock, with the simulated plotter behind
// the port, from the plotter's start position.
//
// It runs the program's own motion control on a copy of the machine, so what it predicts is
// what the program does: the path, limit reversals, lost steps, and the time of every record
// to the millisecond. Previews, time estimates and the converter all read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "motion/machine.h"
#include "plotter/pathrecorder.h"
#include "plotter/plottermodel.h"

namespace steptrace {

// One record that the run executed (records passed over are not listed).
struct TwinRecord {
    std::int32_t position;  // its position index in the table
    std::int64_t startMs;   // virtual ms at which it was armed
    std::int64_t endMs;     // virtual ms of its last tick

    bool operator==(const TwinRecord&) const = default;
};

// How the run stood when it armed a record: what a run started from that record must set up
// to go on exactly as the uninterrupted run does.
struct RecordStart {
    std::int32_t position = 0;             // position index of the record armed
    std::int64_t startMs = 0;              // virtual ms at which it was armed
    std::int32_t x = 0, y = 0;             // the head, in steps from the plot's origin
    RunState run;                          // phases, step levels, the last byte written
    std::optional<std::int64_t> pollWait;  // ms after startMs at which each timer's wait ends;
    std::optional<std::int64_t> xWait;     // none: no wait in progress, a start begins a full
    std::optional<std::int64_t> yWait;     // one

    bool operator==(const RecordStart&) const = default;
};

struct TwinRun {
    std::vector<PathVertex> path;  // from the start position, one vertex per straight piece
    std::vector<TwinRecord> records;
    std::vector<RecordStart> starts;  // one per record executed, in order
    std::int64_t endMs = 0;           // virtual ms at which the run ended or was cut off
    bool complete = false;            // reached the end of the plot
    PlotterModel plotter;             // as the run left it: head, pen, counts, switches
};

// Where a twin run starts: the machine as it stands when "Start plotter" is pressed.
struct TwinStart {
    explicit TwinStart(PlotterModel plotter, bool xWaitKept = false, bool yWaitKept = false)
        : plotter(std::move(plotter)), xWaitKept(xWaitKept), yWaitKept(yWaitKept) {}

    PlotterModel plotter;  // its head, data register and travel area; its counts start anew
    bool xWaitKept;        // the X timer is halted in a wait: its first tick comes at once
    bool yWaitKept;
};

// A twin run that can be carried out a slice at a time, so a caller can keep a window
// responsive or give up on a plot that runs for days.
class TwinRunner {
public:
    // Copies `loaded` (settings and table); the run starts at virtual time 0, on a machine
    // fresh from the program's start with the head at the geometry's start.
    TwinRunner(const Machine& loaded, const PlotterGeometry& geometry);
    // The same from the machine's true state: `loaded` with its table as it stands (directions
    // a switch rewrote included), the data register as last written and the status byte as
    // last read, and the plotter and timers as `start` gives them.
    TwinRunner(const Machine& loaded, const TwinStart& start);
    ~TwinRunner();
    TwinRunner(const TwinRunner&) = delete;
    TwinRunner& operator=(const TwinRunner&) = delete;

    // Runs at most `ticks` more timer ticks, not past `untilMs`; true once the run is over
    // (ended, gone idle, or reached `untilMs`).
    bool runFor(std::size_t ticks, std::int64_t untilMs = kNoLimit);
    bool finished() const { return finished_; }
    // A job's next file, once this one is done, as a job run goes on: the step lines brought
    // to rest (MotionControl::restLines), `plotText` loaded as "Load file" would, and started
    // at the same moment, the head where the last file left it and each axis in the wait it
    // was in. After a pen change (`penChange`) each axis drops that wait and begins a full one,
    // as the job run does while the operator changes the pen (MotionControl::forgetAxisWaits);
    // the pen change itself takes no time on the run's timeline. The run's results go on over
    // both files. False, and nothing changed, unless the run is complete; throws the loader's
    // errors.
    bool startNextFile(std::string_view plotText, bool penChange = false);
    std::int64_t nowMs() const;

    // The run so far; complete once finished().
    const TwinRun& result() const { return result_; }
    TwinRun takeResult() { return std::move(result_); }

    static constexpr std::int64_t kNoLimit = INT64_MAX;

private:
    struct Rig;
    void finish();
    void noteStart();

    std::int64_t sinceStart(std::int64_t clockMs) const;

    std::unique_ptr<Rig> rig_;
    TwinRun result_;
    std::int32_t position_ = 0;  // the record running now
    std::int64_t recordStartMs_ = 0;
    bool finished_ = false;
};

// The whole twin run at once.
TwinRun runTwin(const Machine& loaded, const PlotterGeometry& geometry,
                std::int64_t untilMs = TwinRunner::kNoLimit);
TwinRun runTwin(const Machine& loaded, const TwinStart& start,
                std::int64_t untilMs = TwinRunner::kNoLimit);

}  // namespace steptrace
