// Driving the stand-in ppdev device (tests/port/standin) from a test: the path it answers
// for, the fault it injects, and the calls it logged.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace steptrace::test {

// Sets the stand-in's environment for as long as the object lives: this process's opens of
// `path()` reach the stand-in (when it is linked in), and so do those of the programs it
// starts with the stand-in preloaded.
class PpdevStandin {
public:
    explicit PpdevStandin(const std::string& fault = {}) {
        char folder[] = "/tmp/ppdev-standin-XXXXXX";
        folder_ = ::mkdtemp(folder);
        path_ = (folder_ / "parport0").string();
        log_ = (folder_ / "calls.log").string();
        ::setenv("PPDEV_STANDIN_PATH", path_.c_str(), 1);
        ::setenv("PPDEV_STANDIN_LOG", log_.c_str(), 1);
        setFault(fault);
    }
    ~PpdevStandin() {
        ::unsetenv("PPDEV_STANDIN_PATH");
        ::unsetenv("PPDEV_STANDIN_LOG");
        ::unsetenv("PPDEV_STANDIN_FAULT");
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    PpdevStandin(const PpdevStandin&) = delete;
    PpdevStandin& operator=(const PpdevStandin&) = delete;

    // Read at the next open of the device.
    void setFault(const std::string& fault) {
        if (fault.empty())
            ::unsetenv("PPDEV_STANDIN_FAULT");
        else
            ::setenv("PPDEV_STANDIN_FAULT", fault.c_str(), 1);
    }

    const std::string& path() const { return path_; }
    // The folder the device sits in: a /dev of its own.
    std::string devRoot() const { return folder_.string(); }

    // Every call logged so far, in order.
    std::vector<std::string> calls() const {
        std::vector<std::string> lines;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Only the data bytes written, in order.
    std::vector<int> dataWritten() const {
        std::vector<int> bytes;
        for (const std::string& call : calls()) {
            if (call.rfind("PPWDATA ", 0) == 0 && call.find('E') == std::string::npos)
                bytes.push_back(std::stoi(call.substr(8)));
        }
        return bytes;
    }

private:
    std::filesystem::path folder_;
    std::string path_;
    std::string log_;
};

}  // namespace steptrace::test
