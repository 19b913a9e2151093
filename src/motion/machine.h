// The whole state of the machine: settings, loaded plot, run state. The program makes one
// in main() and hands it to the window; tests make their own.
#pragma once

#include "motion/runstate.h"
#include "plot/machinesettings.h"
#include "plot/plotdata.h"

namespace steptrace {

struct Machine {
    MachineSettings settings;
    PlotData plot;
    RunState run;
};

}  // namespace steptrace
