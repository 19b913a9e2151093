// Reading a job from its file.
#include "job/jobread.h"

#include <filesystem>
#include <fstream>

#include "text/textfile.h"

namespace steptrace::job {

bool isJobFile(const std::string& path) {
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
