// Reading a job from its file.
#include "job/jobread.h"

#include <filesystem>
#include <fstream>

#include "text/textfile.h"

namespace steptrace::job {

// Only a regular file is looked into: a pipe would block the look, and a device never end it.
// Anything else is no job, and the plot loader refuses it for what it is.
bool isJobFile(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::ifstream in(path, std::ios::binary);
    std::string head(kJobHeader.size() + 2, '\0');  // the header and its CRLF
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return isJobText(head);
}

Job readJobFile(const std::string& path) {
    Job job = parseJob(readFileBytes(path), path);
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    for (JobPlot& plot : job.plots) {
        const std::filesystem::path written(plot.path);
        if (written.is_relative()) plot.path = (folder / written).lexically_normal().string();
    }
    return job;
}

}  // namespace steptrace::job
