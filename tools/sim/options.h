// The command line of steptrace-sim: what to load, how to run, what to print.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/commandline.h"
#include "plotter/plottermodel.h"
#include "session/recordplace.h"

namespace steptrace::sim {

// A command line the tool cannot follow; the message is printed after "steptrace-sim: ".
using tools::UsageError;

// The status register reads `value` from virtual time `time` on.
struct StatusChange {
    std::int64_t time = 0;   // virtual ms
    std::uint8_t value = 0;  // status register byte
};

// A pause of the run and its resume, both at virtual ms of the run as it goes.
struct PausePair {
    std::int64_t pauseAt = 0;   // virtual ms
    std::int64_t resumeAt = 0;  // virtual ms, after pauseAt
};

// Where a run started from a record stands: the plot's origin, in steps.
struct PlotOrigin {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct Options {
    std::optional<double> speedFactor;      // a "Speed Setting" choice before the first load
    std::optional<std::uint16_t> portBase;  // a "Port setting" choice before the first load
    bool records = false;                   // print every loaded record
    bool run = false;                       // press "Start plotter" after the loads
    bool trace = false;                     // print every port write
    bool realtime = false;                  // run on the real-time schedule
    std::optional<std::int64_t> until;      // virtual ms at which the run is cut off; none: the end
    std::optional<std::int64_t> stopAt;     // virtual ms at which "stop" is pressed
    std::vector<StatusChange> statusChanges;  // in time order; 127 before the first
    std::optional<PlotterGeometry> plotter;   // the simulated plotter's travel area and start
    bool summary = false;                     // print the plotter's figures after the run
    std::optional<std::string> svgFile;       // where to write the drawing
    std::vector<std::string> plotFiles;       // in load order, as given
    std::vector<PausePair> pauses;            // in time order, each after the last resume
    std::optional<RecordPlace> fromRecord;    // run from this record ("k", or "f:k" in a job)
    std::optional<PlotOrigin> origin;         // the plot's origin; the plotter's start if none
    std::int32_t dirSetupUs = 0;              // µs a changed direction leads its step edge

    // The plotter model stands behind the port and its switches drive the status register,
    // unless --status scripts the register by hand.
    bool plotterAttached() const {
        return plotter || summary || svgFile || (run && statusChanges.empty());
    }
};

// Throws UsageError for an unknown option, a missing or bad value, no PLOTFILE, --status
// together with an option that needs the plotter model, pauses out of order or not in pairs,
// or a pause or a start from a record without --run.
Options parseOptions(const std::vector<std::string>& args);

}  // namespace steptrace::sim
