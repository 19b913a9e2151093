// The job of a drawing's layers.
#include "layerjob.h"

#include <algorithm>
#include <filesystem>

#include "job/jobfile.h"
#include "resume/sha256.h"

namespace steptrace::convert {

namespace {

// A layer's name as a pen line can hold it: on one line, with no control character.
std::string penName(const std::string& layer, std::size_t n) {
    // Works on a copy: control characters become spaces first, so that the trim below also takes
    // off a tab or line break at either end.
    std::string name = layer;
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative, pass as
    // below 0x20 and be blanked.
    std::replace_if(
        name.begin(), name.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, ' ');
    const std::size_t first = name.find_first_not_of(' ');
    // An empty name ends up here as well as one of blanks alone.
    if (first == std::string::npos) return "layer " + std::to_string(n);
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

}  // namespace

// The ending is taken off only when it is ".mind": "a.mind" gives "a.job", but "a.svg" gives
// "a.svg.job".
std::string layerJobFileName(const std::string& output) {
    std::filesystem::path path(output);
    if (path.extension() == ".mind") path.replace_extension();
    return path.string() + ".job";
}

std::string layerJobText(const std::vector<LayerPlot>& layers,
                         const std::vector<std::string>& files, const std::string& drawing) {
    job::Job job;
    // `files` runs parallel to `layers`, so it needs at least as many entries, in the same order.
    for (std::size_t n = 0; n < layers.size(); ++n) {
        // The digest is taken from the plot text in memory, not from the file on disk. Fallback
        // names count from 1, hence n + 1.
        job.plots.push_back({std::filesystem::path(files[n]).filename().string(),
                             sha256Of(layers[n].converted.plotText), penName(layers[n].name, n + 1),
                             0});
    }
    return job::formatJob(job,
                          "the layers of " + std::filesystem::path(drawing).filename().string());
}

}  // namespace steptrace::convert
