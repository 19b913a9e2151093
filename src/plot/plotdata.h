// The loaded plot: the record table with its cursor, and the direction log that grows
// from load to load.
#pragma once

#include <string>

#include "plot/recordtable.h"

namespace steptrace {

struct PlotData {
    RecordTable table;
    std::string direction_log;  // Xdir of every record's Y part, "0,2,0,"; never cleared
};

}  // namespace steptrace
