// The plot files of one conversion and their job.
#include "session/conversionjob.h"

#include <algorithm>
#include <filesystem>

#include "convert/earlieroutput.h"
#include "job/jobfile.h"
#include "resume/sha256.h"

namespace steptrace::convert {

// Turns a conversion's result into plot files with their names and texts, and builds the job text
// that lists such files with hashes and pens. Layer names are cleaned to fit one line of that job.
std::string penName(const std::string& layer, std::size_t n) {
    std::string name = layer;
    // The cast keeps UTF-8 bytes: as signed chars they would be negative and count as below 0x20.
    std::replace_if(
        name.begin(), name.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, ' ');
    // Blanks made from control characters are trimmed too: "\tRed\n" gives "Red".
    const std::size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) return "layer " + std::to_string(n);
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

std::string jobFileName(const std::string& output) {
    return outputStem(output) + ".job";
}

std::vector<PlotFileText> plotFilesOf(const std::string& plotFile, const ConvertedPlot& converted) {
    if (converted.parts.empty()) return {{plotFile, converted.plotText}};
    std::vector<PlotFileText> files;
    for (std::size_t n = 0; n < converted.parts.size(); ++n) {
        files.push_back({partFileName(plotFile, n + 1), converted.parts[n]});
    }
    return files;
}

std::string jobText(const std::vector<JobEntry>& entries, const std::string& comment) {
    job::Job job;
    for (const JobEntry& entry : entries) {
        // Hashes the text in memory, so the file must be written with exactly these bytes to
        // match.
        job.plots.push_back({std::filesystem::path(entry.file.path).filename().string(),
                             sha256Of(entry.file.text), entry.pen, 0});
    }
    return job::formatJob(job, comment);
}

}  // namespace steptrace::convert
