// The command line of steptrace-convert.
#pragma once

#include <string>
#include <vector>

#include "common/commandline.h"
#include "convert/pipeline.h"

namespace steptrace::convert {

// A command line the tool cannot follow; exit 2.
using tools::UsageError;

struct CommandLine {
    ConvertOptions options;
    std::string input;
    std::string output;    // INPUT with ".mind" unless -o names another
    bool layers = false;   // one plot per layer: OUT-<n>-<name>.mind
    bool verbose = false;  // name what the reader read and ignored
};

// Throws UsageError for an unknown option, a missing or bad value, or not exactly one INPUT.
CommandLine parseCommandLine(const std::vector<std::string>& args);

}  // namespace steptrace::convert
