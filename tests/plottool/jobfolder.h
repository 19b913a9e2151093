// A job written for a test of steptrace-plot: its plot files and the job naming them.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "job/jobfile.h"
#include "resume/sha256.h"

namespace steptrace::plottest {

// A plot file of a job: its name, its text and the pen changed to before it.
struct JobPart {
    std::string name;
    std::string plot;
    std::optional<std::string> pen;
};

// Writes the plot files and their job into `folder`; returns the job's path.
inline std::string writeJob(const std::string& folder, const std::vector<JobPart>& parts) {
    job::Job job;
    for (const JobPart& part : parts) {
        std::ofstream(std::filesystem::path(folder) / part.name, std::ios::binary) << part.plot;
        job.plots.push_back({part.name, sha256Of(part.plot), part.pen, 0});
    }
    const std::string path = (std::filesystem::path(folder) / "drawing.job").string();
    std::ofstream(path, std::ios::binary) << job::formatJob(job);
    return path;
}

}  // namespace steptrace::plottest
