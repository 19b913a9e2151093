// The progress line of steptrace-plot on a terminal: a bar, the record, the times and how
// well the run keeps its schedule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

namespace steptrace::plot {

struct ProgressFigures {
    std::size_t file = 1;        // the job's file running, counted from 1
    std::size_t files = 1;       // how many files the job has; 1 for a lone plot
    std::int32_t record = 0;     // the record running, counted from 1
    std::int32_t records = 0;    // how many the plot has
    std::int64_t virtualMs = 0;  // where the run stands on the twin's schedule
    std::int64_t totalMs = 0;    // the twin's whole run
    std::int64_t elapsedMs = 0;  // real time since the start
    std::int64_t lateMaxUs = 0;  // the latest wake-up so far
};

// One line, without its end: "[#####.....]  50%  record 3 of 6  0:01 elapsed  0:01 left
// late max 0.1 ms"; in a job of several files "file 2 of 3 · record 3 of 6".
std::string progressLine(const ProgressFigures& figures);

// Repaints the line in place (carriage return), at most every `intervalMs` of real time.
class ProgressBar {
public:
    explicit ProgressBar(std::ostream& out, std::int64_t intervalMs = 200);
    void update(const ProgressFigures& figures);
    // The last figures, and the line ended.
    void finish(const ProgressFigures& figures);

private:
    std::ostream& out_;
    std::int64_t intervalMs_;
    std::int64_t paintedAtMs_ = -1;
};

}  // namespace steptrace::plot
