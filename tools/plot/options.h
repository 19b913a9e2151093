// The command line of steptrace-plot: which plot, which port, which speed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/commandline.h"
#include "session/recordplace.h"

namespace steptrace::plot {

// A command line the tool cannot follow; the message is printed after "steptrace-plot: ".
using tools::UsageError;

// Where the head stands when a run from a record starts: steps from the plot's origin.
struct HeadPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct Options {
    std::uint16_t portBase = 0x378;         // the "Port setting" choice; 0x378 after the reset
    std::optional<std::string> device;      // a ppdev device named outright, instead of the lookup
    std::optional<std::string> port;        // --port as given, to repeat it
    std::optional<double> speedFactor;      // a "Speed Setting" choice
    std::optional<std::string> speed;       // --speed as given, to repeat it
    std::optional<RecordPlace> fromRecord;  // run from this record ("k", or "f:k" in a job)
    HeadPosition head;                      // the head, when running from a record
    bool simulated = false;                 // the simulated plotter, chosen on purpose
    std::int32_t dirSetupUs = 0;            // µs a changed direction leads its step edge
    std::string plotFile;
};

// Throws UsageError for an unknown option, a missing or bad value, --port or --simulated
// together with --device, --head without --from-record, and anything but one PLOTFILE.
Options parseOptions(const std::vector<std::string>& args);

// The command line that runs the same plot or job on the same port from `from`, with the head
// at `head`: what to type to continue a run that did not end. The file is given absolute, and
// quoted for a POSIX shell where it needs it.
std::string continueCommand(const Options& options, const RecordPlace& from, HeadPosition head);

}  // namespace steptrace::plot
