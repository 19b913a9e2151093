// A job's plot files, one after another, on steptrace-sim's one timeline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "job/jobfile.h"
#include "motion/machine.h"
#include "motion/motioncontrol.h"
#include "report/jsonl.h"
#include "report/plotloads.h"

namespace steptrace::sim {

class JobFiles {
public:
    // `now` reads the run's timeline (ms).
    JobFiles(job::Job job, bool printRecords, Machine& machine, MotionControl& motion,
             LoadDisplay& display, report::JsonlWriter& out, std::function<std::int64_t()> now);

    // Loads the first file, as "Load file" would; false when the load failed.
    bool loadFirst();
    // Loads every file in turn, as several "Load file" would; false when a load failed.
    bool loadAll();
    // Names the first file's pen, if the job gives one, before the run starts.
    void announceFirstPen();
    // When a file is done: brings the lines to rest with the pen up, names the next pen when the
    // job changes it (the run goes on at once, its axes starting afresh), loads the next file and starts it at this very
    // moment. False when the job is over, or the write or the load failed (a failed load stops
    // the run).
    bool startNext();
    // False once a load failed.
    bool allLoaded() const { return allLoaded_; }

private:
    bool load(std::size_t file);

    job::Job job_;
    bool printRecords_;
    Machine& machine_;
    MotionControl& motion_;
    LoadDisplay& display_;
    report::JsonlWriter& out_;
    std::function<std::int64_t()> now_;
    std::size_t current_ = 0;  // index of the file loaded last
    bool allLoaded_ = true;
};

}  // namespace steptrace::sim
