// The job file: plot files run one after another as one run, with pen changes between them.
//
// A job is plain text, one entry a line:
//
//     steptrace-job 1
//     # comments and blank lines are passed over
//     pen black 0.3 mm
//     plot 3f5a…(64 hex digits of the file's SHA-256)  outline.mind
//     pen red
//     plot 9c01…  fill-1.mind
//     plot 77e2…  fill-2.mind
//
// The first line says what the file is, so that a tool handed a file can tell a job from a plot.
// A plot line gives the file's SHA-256 before its path, as sha256sum prints them, so that the
// path (the rest of the line) may hold blanks; a relative path is relative to the job file's
// folder. A pen line stops the run, pen up, for the operator to put in the pen it names (the
// rest of the line); plots with no pen line between them run on without a stop.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace steptrace::job {

// The first line of every job file.
inline constexpr std::string_view kJobHeader = "steptrace-job 1";

// A job text that cannot be run; the message names the place ("<path>: line 3: …").
class JobError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct JobPlot {
    std::string path;                      // as written: relative to the job file, or absolute
    std::string sha256;                    // 64 lower-case hex digits of the file's bytes
    std::optional<std::string> penBefore;  // the pen the operator puts in before this plot
    std::int32_t line = 0;                 // line of the job file, counted from 1
};

struct Job {
    std::vector<JobPlot> plots;  // in run order; at least one
};

// Whether `text` starts with the job header line: a job, not a plot file.
bool isJobText(std::string_view text);

// The job in `text`, checked whole. Throws JobError, with `name` (the job file's path) leading
// the message, for a missing header, a line that is not a plot, a pen change or a comment, a
// malformed SHA-256, a plot without a file, a pen change without a pen, two pen changes with
// no plot between them or one after the last plot, a control character, or no plot at all.
Job parseJob(std::string_view text, std::string_view name);

// The text of `job`, which parseJob reads back as it is; `comment`, when not empty, follows the
// header as a comment line.
std::string formatJob(const Job& job, std::string_view comment = {});

}  // namespace steptrace::job
