// Runs the built steptrace-plot as a child process, with the stand-in ppdev device preloaded.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace steptrace::plottest {

struct PlotResult {
    int exitStatus = -1;
    std::vector<nlohmann::json> events;  // stdout, one parsed line each
    std::string errors;                  // stderr

    std::vector<nlohmann::json> eventsNamed(const std::string& name) const;
};

// Runs the tool with `args`, the stand-in preloaded (after any sanitizer runtime this test
// program runs on, which must come first). `whileRunning`, when given, is called every few ms
// with the child's pid until the child ends.
PlotResult runPlot(const std::vector<std::string>& args,
                   const std::function<void(int pid)>& whileRunning = {});

}  // namespace steptrace::plottest
