// The files of an earlier conversion to the same output.
#include "convert/earlieroutput.h"

#include <filesystem>
#include <set>

namespace steptrace::convert {

namespace {

bool isNumberFromOne(std::string_view digits) {
    // Part numbers are written by std::to_string, without leading zeros, so "3" passes while "03",
    // "0" and an empty text do not.
    if (digits.empty() || digits[0] < '1' || digits[0] > '9') return false;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Whether `name` is "<stem>-part<n>.mind", as partFileName names a part.
bool isPartFileOf(std::string_view name, std::string_view stem) {
    constexpr std::string_view kPart = "-part";
    constexpr std::string_view kMind = ".mind";
    if (!name.starts_with(stem) || !name.ends_with(kMind)) return false;
    // Leaves what stands between stem and ending: "out-part12.mind" with the stem "out" gives
    // "-part12".
    name = name.substr(stem.size(), name.size() - stem.size() - kMind.size());
    return name.starts_with(kPart) && isNumberFromOne(name.substr(kPart.size()));
}

}  // namespace

std::string outputStem(const std::string& output) {
    std::filesystem::path stem(output);
    // Only this one extension goes: "plot.mind" gives "plot", but "plot.v2" stays whole.
    if (stem.extension() == ".mind") stem.replace_extension();
    return stem.string();
}

std::string partFileName(const std::string& output, std::size_t n) {
    return outputStem(output) + "-part" + std::to_string(n) + ".mind";
}

void removeEarlierFiles(
    const std::string& output,
    const std::function<bool(std::string_view name, std::string_view stem)>& earlier,
    const std::vector<std::string>& written) {
    const std::filesystem::path stem(outputStem(output));
    // A bare file name has an empty parent path, which cannot be opened as a folder, so the
    // current one is named outright.
    const std::filesystem::path folder = stem.has_parent_path() ? stem.parent_path() : ".";
    std::set<std::string> kept;
    for (const std::string& file : written) {
        kept.insert(std::filesystem::path(file).filename().string());
    }
    std::error_code failed;
    // Names are gathered first and removed after the walk, since it is unspecified whether an
    // iterator still shows an entry deleted under it.
    std::vector<std::filesystem::path> found;
    // With the error code in both calls, a folder that is missing or stops being readable ends the
    // loop instead of throwing.
    for (std::filesystem::directory_iterator it(folder, failed), end; !failed && it != end;
         it.increment(failed)) {
        const std::filesystem::directory_entry& entry = *it;
        const std::string name = entry.path().filename().string();
        std::error_code unknown;
        // symlink_status looks at the link itself, not its target. It has its own error code, so
        // one entry that cannot be examined is skipped without ending the walk.
        if (entry.symlink_status(unknown).type() != std::filesystem::file_type::regular) continue;
        if (earlier(name, stem.filename().string()) && !kept.contains(name)) {
            found.push_back(entry.path());
        }
    }
    // The error is overwritten each time and not read, so one file that stays does not hold up the
    // others.
    for (const std::filesystem::path& file : found) std::filesystem::remove(file, failed);
}

void removeEarlierDrawingFiles(const std::string& output, const std::string& jobFile,
                               const std::vector<std::string>& written) {
    const std::string plotName = std::filesystem::path(output).filename().string();
    const std::string jobName = std::filesystem::path(jobFile).filename().string();
    // With output out.mind, job out.job and out-part1.mind, out-part2.mind and out.job written, a
    // leftover out.mind and out-part3.mind go.
    removeEarlierFiles(
        output,
        [&](std::string_view name, std::string_view stem) {
            return name == plotName || name == jobName || isPartFileOf(name, stem);
        },
        written);
}

}  // namespace steptrace::convert
