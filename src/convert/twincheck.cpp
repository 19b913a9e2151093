// Running the converted plot on the twin and holding it to the plan.
#include "convert/twincheck.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "convert/converterror.h"
#include "motion/machine.h"
#include "plot/plotloader.h"
#include "plotter/twinrun.h"
#include "text/messages.h"

namespace steptrace::convert {

namespace {

// Room between the drawing and every switch, so that none closes and no step is lost.
constexpr std::int32_t kSwitchMargin_steps = 1000;

[[noreturn]] void fail(const std::string& detail) {
    throw ConvertInternalError(messages::converterInternalError(detail));
}

std::string pointText(StepPoint p) {
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

}  // namespace

TwinCheck checkOnTwin(std::string_view plotText, const PlannedPlot& plan, double speedFactor,
                      const ConvertProgress& progress) {
    Machine machine;
    machine.settings.activationReset();
    machine.settings.speed_factor = speedFactor;
    LoadDisplay display;
    commitPlot(preparePlot(plotText, machine.plot.table, speedFactor), machine.plot, display);

    StepPoint low, high;
    for (const StepPoint& p : plan.recordEnd) {
        low = {std::min(low.x, p.x), std::min(low.y, p.y)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    }
    const PlotterGeometry geometry{high.x - low.x + 2 * kSwitchMargin_steps,
                                   high.y - low.y + 2 * kSwitchMargin_steps,
                                   kSwitchMargin_steps - low.x, kSwitchMargin_steps - low.y};
    TwinRunner runner(machine, geometry);
    constexpr std::size_t kSliceTicks = 1 << 16;
    while (!runner.runFor(kSliceTicks)) {
        reportProgress(progress, double(runner.result().records.size()) / plan.records.size());
    }
    const TwinRun run = runner.takeResult();

    if (!run.complete) fail("the twin run did not reach the end of the plot");
    if (run.plotter.lostSteps() != 0 || run.plotter.switchClosures() != 0) {
        fail("the twin run touched a limit switch");
    }
    for (const PathVertex& vertex : run.path) {
        if (vertex.x < geometry.startX || vertex.y < geometry.startY) {
            fail("the twin takes the head to " +
                 pointText({vertex.x - geometry.startX, vertex.y - geometry.startY}) +
                 ", left of or below its start");
        }
    }
    if (run.records.size() != plan.records.size()) {
        fail("the twin ran " + std::to_string(run.records.size()) + " records, the plan has " +
             std::to_string(plan.records.size()));
    }

    // The head after each record: the last path vertex at or before the record's end (every
    // record ends later than it starts, so no two end at the same millisecond).
    std::vector<StepPoint> heads(run.records.size());
    std::size_t vertex = 0;
    for (std::size_t i = 0; i < run.records.size(); ++i) {
        if (run.records[i].endMs != plan.recordEnd_ms[i]) {
            fail("record " + std::to_string(i + 1) + " ended at " +
                 std::to_string(run.records[i].endMs) + " ms, planned " +
                 std::to_string(plan.recordEnd_ms[i]) + " ms");
        }
        while (vertex + 1 < run.path.size() &&
               run.path[vertex + 1].timeMs <= run.records[i].endMs) {
            ++vertex;
        }
        heads[i] = {run.path[vertex].x - geometry.startX, run.path[vertex].y - geometry.startY};
    }

    TwinCheck check;
    check.run_ms = run.endMs;
    for (const VertexMark& mark : plan.vertices) {
        const StepPoint head =
            mark.recordsBefore == 0 ? StepPoint{} : heads[mark.recordsBefore - 1];
        const std::int32_t error =
            std::max(std::abs(head.x - mark.target.x), std::abs(head.y - mark.target.y));
        if (error > 1) {
            fail("the twin puts vertex " + pointText(mark.target) + " at " + pointText(head));
        }
        check.maxVertexError_steps = std::max(check.maxVertexError_steps, error);
    }
    const StepPoint end{run.plotter.x() - geometry.startX, run.plotter.y() - geometry.startY};
    if (!(end == StepPoint{}))
        fail("the twin run ends at " + pointText(end) + ", not at the start");
    if (run.endMs != plan.run_ms) fail("the twin run ends at another time than planned");
    return check;
}

}  // namespace steptrace::convert
