// The plot files of one conversion and their job: a drawing's parts, or its layers (each with
// its parts), each layer's pen named before it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "convert/pipeline.h"
#include "convert/plotfileoutput.h"

namespace steptrace::convert {

// Where the job of a conversion to `output` goes: `output` with ".job" in place of ".mind".
std::string jobFileName(const std::string& output);

// The plot files of a conversion to `plotFile`: that file alone, or for a drawing in parts
// one file a part, OUT-part1.mind, OUT-part2.mind ... (OUT is `plotFile` without ".mind").
std::vector<PlotFileText> plotFilesOf(const std::string& plotFile, const ConvertedPlot& converted);

// A plot file of a job, and the pen the operator puts in before it (none: it runs on at once).
struct JobEntry {
    PlotFileText file;
    std::optional<std::string> pen;
};

// The job's text: each entry's file by its name (the job lies in the same folder) and
// SHA-256, after its pen change; `comment` follows the header.
std::string jobText(const std::vector<JobEntry>& entries, const std::string& comment);

// A layer's name as a pen line holds it: on one line, no control character; "layer N" (N its
// number from 1) when that leaves nothing.
std::string penName(const std::string& layer, std::size_t n);

}  // namespace steptrace::convert
