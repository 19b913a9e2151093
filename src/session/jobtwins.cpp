// The twins of a job's files, one after another.
#include "session/jobtwins.h"

#include "motion/machine.h"
#include "plot/plotloader.h"
#include "plotter/twinrun.h"

namespace steptrace {

namespace {

// Far larger than any plot, so that no limit switch ever reverses an axis of the twin.
constexpr PlotterGeometry kRoomy{2'000'000'000, 2'000'000'000, 1'000'000'000, 1'000'000'000};

}  // namespace

std::vector<FileTwin> jobTwins(const job::Job& job, std::size_t count,
                               const MachineSettings& settings) {
    std::vector<FileTwin> twins;
    std::int32_t x = 0;
    std::int32_t y = 0;
    for (std::size_t file = 0; file < count && file < job.plots.size(); ++file) {
        Machine alone;
        alone.settings = settings;
        LoadDisplay display;
        loadPlotFile(job.plots[file].path, alone.plot, settings.speed_factor, display);
        const TwinRun twin = runTwin(alone, kRoomy);
        twins.push_back({x, y, twin.endMs});
        x += twin.plotter.x() - kRoomy.startX;
        y += twin.plotter.y() - kRoomy.startY;
    }
    return twins;
}

}  // namespace steptrace
