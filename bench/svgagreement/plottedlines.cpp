// The twin's path of a plot, cut down to what the pen draws.
#include "plottedlines.h"

#include "motion/machine.h"
#include "plot/plotloader.h"
#include "plotter/twinrun.h"

namespace steptrace::bench {

std::vector<PlottedPiece> plottedPieces(std::string_view plotText, double speedFactor) {
    Machine machine;
    machine.settings.activationReset();
    machine.settings.speed_factor = speedFactor;
    LoadDisplay display;
    commitPlot(preparePlot(plotText, machine.plot.table, speedFactor), machine.plot, display);

    // Switches far enough away on every side that no drawing the converter accepts meets one.
    constexpr std::int32_t kRoom_steps = 1'000'000;
    const PlotterGeometry geometry{2 * kRoom_steps, 2 * kRoom_steps, kRoom_steps, kRoom_steps};
    const TwinRun run = runTwin(machine, geometry);

    std::vector<PlottedPiece> pieces;
    for (std::size_t i = 1; i < run.path.size(); ++i) {
        if (!run.path[i].penDown) continue;
        PlottedPiece piece{run.path[i - 1], run.path[i]};
        for (PathVertex* end : {&piece.from, &piece.to}) {
            end->x -= geometry.startX;
            end->y -= geometry.startY;
        }
        pieces.push_back(piece);
    }
    return pieces;
}

}  // namespace steptrace::bench
