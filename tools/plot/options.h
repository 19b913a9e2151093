// The command line of steptrace-plot: which plot, which port, which speed.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace steptrace::plot {

// A command line the tool cannot follow; the message is printed after "steptrace-plot: ".
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Options {
    std::uint16_t portBase = 0x378;     // the "Port setting" choice; 0x378 after the reset
    std::optional<std::string> device;  // a ppdev device named outright, instead of the lookup
    std::optional<double> speedFactor;  // a "Speed Setting" choice
    bool simulated = false;             // the simulated plotter, chosen on purpose
    std::string plotFile;
};

// Throws UsageError for an unknown option, a missing or bad value, --port or --simulated
// together with --device, and anything but one PLOTFILE.
Options parseOptions(const std::vector<std::string>& args);

}  // namespace steptrace::plot
