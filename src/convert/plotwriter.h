// The plot file's text: one record per line, nothing else.
#pragma once

#include <string>
#include <vector>

#include "convert/plotrecord.h"

namespace steptrace::convert {

// "PD+120,-45;" and "PU-3,+0;", each ending with CR LF. Nothing else is written: any "P",
// even in a comment, would start a record (the speed marker, written before the records, has
// none: convert/speedmarker.h).
std::string writePlot(const std::vector<PlotRecord>& records);

}  // namespace steptrace::convert
