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

// The files' plans as one: records, times and heads one after another, each vertex counted
// from the job's first record.
PlannedPlot joined(const std::vector<PlannedPlot>& files) {
    PlannedPlot plan;
    for (const PlannedPlot& file : files) {
        const std::size_t before = plan.records.size();
        plan.records.insert(plan.records.end(), file.records.begin(), file.records.end());
        plan.recordEnd_ms.insert(plan.recordEnd_ms.end(), file.recordEnd_ms.begin(),
                                 file.recordEnd_ms.end());
        plan.recordEnd.insert(plan.recordEnd.end(), file.recordEnd.begin(), file.recordEnd.end());
        for (VertexMark mark : file.vertices) {
            mark.recordsBefore += before;
            plan.vertices.push_back(mark);
        }
        plan.run_ms = file.run_ms;
    }
    return plan;
}

PlotterGeometry roomAround(const std::vector<StepPoint>& heads) {
    StepPoint low, high;
    for (const StepPoint& p : heads) {
        low = {std::min(low.x, p.x), std::min(low.y, p.y)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    }
    return {high.x - low.x + 2 * kSwitchMargin_steps, high.y - low.y + 2 * kSwitchMargin_steps,
            kSwitchMargin_steps - low.x, kSwitchMargin_steps - low.y};
}

// Every file run on one twin, each started as a job run starts the next file when one is done.
TwinRun runFiles(const std::vector<std::string>& plotTexts, const PlotterGeometry& geometry,
                 double speedFactor, std::size_t records, const ConvertProgress& progress) {
    Machine machine;
    machine.settings.activationReset();
    machine.settings.speed_factor = speedFactor;
    LoadDisplay display;
    commitPlot(preparePlot(plotTexts.front(), machine.plot.table, speedFactor), machine.plot,
               display);
    TwinRunner runner(machine, geometry);
    constexpr std::size_t kSliceTicks = 1 << 16;
    for (std::size_t file = 0;;) {
        while (!runner.runFor(kSliceTicks)) {
            reportProgress(progress, double(runner.result().records.size()) / records);
        }
        if (++file == plotTexts.size()) break;
        if (!runner.startNextFile(plotTexts[file])) {
            fail("the twin run did not reach the end of part " + std::to_string(file));
        }
    }
    return runner.takeResult();
}

}  // namespace

TwinCheck checkOnTwin(std::string_view plotText, const PlannedPlot& plan, double speedFactor,
                      const ConvertProgress& progress) {
    return checkOnTwin(std::vector<std::string>{std::string(plotText)},
                       std::vector<PlannedPlot>{plan}, speedFactor, progress);
}

TwinCheck checkOnTwin(const std::vector<std::string>& plotTexts,
                      const std::vector<PlannedPlot>& files, double speedFactor,
                      const ConvertProgress& progress) {
    const PlannedPlot plan = joined(files);
    const PlotterGeometry geometry = roomAround(plan.recordEnd);
    const TwinRun run = runFiles(plotTexts, geometry, speedFactor, plan.records.size(), progress);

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
        // Every record, and so every part, ends exactly where the plan puts the head.
        if (!(heads[i] == plan.recordEnd[i])) {
            fail("record " + std::to_string(i + 1) + " leaves the head at " + pointText(heads[i]) +
                 ", planned " + pointText(plan.recordEnd[i]));
        }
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
