// Loading the plot files one after another, as the operator would with "Load file".
#pragma once

#include <string>
#include <vector>

#include "motion/machine.h"
#include "motion/motioncontrol.h"
#include "plot/plotloader.h"
#include "report/jsonl.h"

namespace steptrace::report {

// Loads each file into `machine`'s one record table (table, cursor and direction log carry
// over; a failed load changes nothing) and prints a load line after each attempt, and with
// `printRecords` the records of each successful load. True when every load succeeded.
bool loadPlots(const std::vector<std::string>& files, bool printRecords, Machine& machine,
               MotionControl& motion, LoadDisplay& display, JsonlWriter& out);

// Prints the records a load left in `table`, from (1, 1) up to end_position.
void printLoadedRecords(const RecordTable& table, JsonlWriter& out);

}  // namespace steptrace::report
