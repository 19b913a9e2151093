// Loading the plot files in turn and printing what each load shows.
#include "report/plotloads.h"

#include <exception>

#include "text/messages.h"

namespace steptrace::report {

// Every position from (1, 1) up to end_position; advancing never stops in column 255, so
// those positions, which hold no record, are left out.
void printLoadedRecords(const RecordTable& table, JsonlWriter& out) {
    for (Position position{1, 1}; position.index() < table.end_position; position.advance()) {
        out.record(position, *table.find(position));
    }
}

bool loadPlots(const std::vector<std::string>& files, bool printRecords, Machine& machine,
               MotionControl& motion, LoadDisplay& display, JsonlWriter& out) {
    bool allLoaded = true;
    for (const std::string& file : files) {
        try {
            loadPlotFile(file, machine.plot, machine.settings.speed_factor, display,
                         [&motion] { motion.haltAxes(); });
        } catch (const std::exception& error) {
            // What the window's error box would say; the display keeps its texts.
            out.loadFailed(file, display, messages::errorBoxText(error.what()));
            allLoaded = false;
            continue;
        }
        out.loadOk(file, display);
        if (printRecords) printLoadedRecords(machine.plot.table, out);
    }
    return allLoaded;
}

}  // namespace steptrace::report
