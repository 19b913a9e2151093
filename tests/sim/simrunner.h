// Runs the built steptrace-sim binary and collects its exit status, lines and errors.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace steptrace::simtest {

struct SimResult {
    int exitStatus = -1;
    std::vector<std::string> lines;      // stdout, one entry per line
    std::vector<nlohmann::json> events;  // the same lines parsed (strict UTF-8)
    std::string errors;                  // stderr

    // The events whose "event" is `name`, in output order.
    std::vector<nlohmann::json> eventsNamed(const std::string& name) const;
};

// Runs the tool with `args`; stdout and stderr go through files so neither can block.
SimResult runSim(const std::vector<std::string>& args);

// A fresh folder for files a test writes; removed when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // Writes `bytes` to `name` in the folder and returns the file's path.
    std::string write(const std::string& name, const std::string& bytes) const;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A fixture file of the tool's tests.
std::string fixture(const std::string& name);

}  // namespace steptrace::simtest
