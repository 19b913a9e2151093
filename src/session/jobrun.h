// A job's plot files, one after another, as one run on one timeline: what the virtual run,
// the real-time run and steptrace-plot share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "job/jobfile.h"
#include "motion/machine.h"
#include "motion/motioncontrol.h"
#include "plot/plotloader.h"
#include "report/jsonl.h"
#include "session/fileahead.h"

namespace steptrace {

// What comes when a file of the job is done.
enum class NextFile {
    Over,       // the job is over: it was the last file, or the rest or the load failed
    Started,    // the next file was loaded and started at this very moment
    PenChange,  // the next file was loaded; it starts once the operator has changed the pen
};

class JobRun {
public:
    // `now` reads the run's timeline (ms). With `waitAtPens` a pen change holds the next file
    // back for the operator (startLoaded); without, it is named and the run goes on.
    JobRun(job::Job job, bool printRecords, bool waitAtPens, Machine& machine,
           MotionControl& motion, LoadDisplay& display, report::JsonlWriter& out,
           std::function<std::int64_t()> now);

    // Loads file `file` (counted from 0) to run from, as "Load file" would, and starts staging
    // the file after it off this thread; false when the load failed.
    bool loadAt(std::size_t file);
    // Loads every file in turn, as several "Load file" would; false when a load failed.
    bool loadAll();
    // Names the pen of the file loaded to run from, if the job gives one, before the run
    // starts.
    void announcePen();
    // When a file is done: brings the lines to rest with the pen up, names the next pen when
    // the job changes it, loads the next file and starts it at this very moment, unless the
    // pen change waits for the operator. A failed load stops the run: the rest of the job is
    // not what it was made to be. The next file was staged while this one ran: the load only
    // swaps it in (and starts staging the one after).
    NextFile startNext();
    // Starts the file a pen change held back.
    void startLoaded();

    // The file loaded last, counted from 0, and how many the job has.
    std::size_t current() const { return current_; }
    std::size_t files() const { return job_.plots.size(); }
    const job::Job& job() const { return job_; }
    // The pen of the change that holds the run, when one does.
    const std::optional<std::string>& penAwaited() const { return penAwaited_; }
    // False once a load failed.
    bool allLoaded() const { return allLoaded_; }

private:
    bool load(std::size_t file);
    bool loadNext(std::size_t file);
    bool swapInStaged(std::size_t file, FileAhead::Staged&& staged);
    void stageAfter(std::size_t file);

    job::Job job_;
    bool printRecords_;
    bool waitAtPens_;
    Machine& machine_;
    MotionControl& motion_;
    LoadDisplay& display_;
    report::JsonlWriter& out_;
    std::function<std::int64_t()> now_;
    std::size_t current_ = 0;  // index of the file loaded last
    std::optional<std::string> penAwaited_;
    bool allLoaded_ = true;
    FileAhead ahead_;  // the file after current_, staging while current_ runs
};

}  // namespace steptrace
