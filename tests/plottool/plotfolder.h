// A scratch folder for one test of steptrace-plot: the plot file it runs and its state home.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace steptrace::plottest {

class PlotFolder {
public:
    PlotFolder() {
        char folder[] = "/tmp/steptrace-plot-test-XXXXXX";
        dir_ = ::mkdtemp(folder);
    }
    ~PlotFolder() { std::filesystem::remove_all(dir_); }
    PlotFolder(const PlotFolder&) = delete;
    PlotFolder& operator=(const PlotFolder&) = delete;

    std::string plotFile(const std::string& content) const {
        const std::string path = dir_ + "/plot.mind";
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // The folder itself.
    const std::string& path() const { return dir_; }
    // $XDG_STATE_HOME for the child.
    std::string stateHome() const { return dir_ + "/state"; }

private:
    std::string dir_;
};

}  // namespace steptrace::plottest
