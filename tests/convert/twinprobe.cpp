// Twin runs and tick recordings of converted plots.
#include "twinprobe.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "motion/motionrig.h"
#include "plot/plotloader.h"

namespace steptrace::test {

// Each call builds its own Machine, so no plot or setting carries over between runs. The speed is
// set after the reset, so the reset cannot replace it, and preparePlot gets the same factor as the
// run.
TwinRun runOnTwin(const std::string& plotText, double speedFactor,
                  const PlotterGeometry& geometry) {
    Machine machine;
    machine.settings.activationReset();
    machine.settings.speed_factor = speedFactor;
    LoadDisplay display;
    commitPlot(preparePlot(plotText, machine.plot.table, speedFactor), machine.plot, display);
    return runTwin(machine, geometry);
}

// A vertex's pen flag belongs to the leg that arrives at it, so leg i-1 to i counts when vertex i
// is pen down. A leg of 3 by 4 steps adds 5; a path of fewer than two vertices gives 0.
double penDownLength_steps(const TwinRun& run) {
    double length = 0.0;
    for (std::size_t i = 1; i < run.path.size(); ++i) {
        if (!run.path[i].penDown) continue;
        length += std::hypot(run.path[i].x - run.path[i - 1].x, run.path[i].y - run.path[i - 1].y);
    }
    return length;
}

// The search position carries on across paths, so vertices must be reached in drawing order; an
// earlier path vertex is not looked at again.
std::int32_t maxVertexError_steps(const std::vector<convert::StepPath>& paths, const TwinRun& run,
                                  const PlotterGeometry& geometry) {
    std::int32_t worst = 0;
    std::size_t from = 0;
    for (const convert::StepPath& path : paths) {
        for (const convert::StepPoint& vertex : path) {
            // The first path vertex from here on within a step of the drawing's vertex, or
            // the best of the run of path vertices that stay within a step from there (a leg
            // may stop a step short and the next one finish the move).
            const auto errorAt = [&](std::size_t i) {
                return std::max(std::abs(run.path[i].x - geometry.startX - vertex.x),
                                std::abs(run.path[i].y - geometry.startY - vertex.y));
            };
            std::int32_t found = -1;
            for (; from < run.path.size() && found < 0; ++from) {
                if (errorAt(from) <= 1) found = errorAt(from);
            }
            // Runs only when the first match is one step off. For a vertex at (10, 0) and a path
            // through (9, 0) then (10, 0), found drops from 1 to 0 and the loop ends.
            for (std::size_t i = from; found > 0 && i < run.path.size() && errorAt(i) <= 1; ++i) {
                if (errorAt(i) < found) {
                    found = errorAt(i);
                    from = i + 1;
                }
            }
            // Must come before the decrement below: with no match in an empty path, from is still
            // 0 and would wrap.
            if (found < 0) return -1;
            worst = std::max(worst, found);
            --from;  // the next vertex may be reached by the same path vertex
        }
    }
    return worst;
}

std::vector<AxisTick> axisTicks(const std::string& plotText, double speedFactor) {
    MotionRig rig(RigOptions{.keepWrites = false});
    rig.machine.settings.speed_factor = speedFactor;
    rig.load(plotText);
    rig.motion.plot_diagram();
    std::vector<AxisTick> ticks;
    const RunState& run = rig.machine.run;
    while (rig.motion.phase() == RunPhase::Running && rig.motion.axisTimersArmed()) {
        const Position before = rig.machine.plot.table.cursor;
        // A copy taken before the step, because the tick that ends a record moves the cursor off
        // it.
        const Record record = *rig.machine.plot.table.find(before);
        const std::int32_t xPhase = run.Xphase;
        const std::int32_t yPhase = run.Yphase;
        if (!rig.clock.step()) break;
        const bool ended = !(rig.machine.plot.table.cursor == before);
        // A clock step that toggles neither phase is not an axis tick and is left out.
        if (run.Xphase != xPhase) {
            ticks.push_back({'X', rig.clock.now(), ended, record.Ysteps > 0});
        } else if (run.Yphase != yPhase) {
            ticks.push_back({'Y', rig.clock.now(), ended, record.Xsteps > 0});
        }
    }
    return ticks;
}

// The margin is inclusive: with margin 1 and X ending a record at 56 ms, Y ticks at 55 and 57 are
// reported and one at 58 is not.
std::vector<std::string> nearTies(const std::vector<AxisTick>& ticks, std::int64_t margin_ms) {
    std::vector<std::string> found;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const AxisTick& end = ticks[i];
        if (!end.endedRecord || !end.otherAxisArmed) continue;
        // Ticks are in time order: look both ways while within the margin.
        const auto check = [&](std::size_t j) {
            const AxisTick& other = ticks[j];
            if (other.axis != end.axis) {
                found.push_back(std::string(1, end.axis) + " ended a record at " +
                                std::to_string(end.time_ms) + " ms, " + other.axis + " ticked at " +
                                std::to_string(other.time_ms) + " ms");
            }
        };
        // The index is tested before it is decremented, so the scan starts at i - 1 and the
        // unsigned j is not used after wrapping when i is 0.
        for (std::size_t j = i; j-- > 0 && end.time_ms - ticks[j].time_ms <= margin_ms;) check(j);
        for (std::size_t j = i + 1; j < ticks.size() && ticks[j].time_ms - end.time_ms <= margin_ms;
             ++j) {
            check(j);
        }
    }
    return found;
}

}  // namespace steptrace::test
