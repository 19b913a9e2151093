// The program's motion control on the virtual clock with the simulated plotter behind a
// recording bus, marking a path boundary at every record, as the twin does: for the pause and
// start-from-record properties.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "motion/machine.h"
#include "motion/motioncontrol.h"
#include "motion/portaccess.h"
#include "plotter/pathrecorder.h"
#include "plotter/plottermodel.h"
#include "port/simulatedport.h"
#include "timing/virtualclock.h"

namespace steptrace {
// Makes failures readable: "t:value" (found by argument-dependent lookup).
void PrintTo(const PortWrite& write, std::ostream* out);
}  // namespace steptrace

namespace steptrace::test {

inline constexpr std::uint16_t kBase = 0x378;

// A piece drawn with the pen down, from (x0, y0) to (x1, y1), in steps.
struct Stroke {
    std::int32_t x0, y0, x1, y1;
    bool operator==(const Stroke&) const = default;
};
std::vector<Stroke> strokes(const std::vector<PathVertex>& path, std::size_t from = 0);

class ResumeRig {
public:
    ResumeRig(const Machine& loaded, const PlotterGeometry& geometry);

    // Runs one tick; marks a path boundary when it moved the cursor. False when none can run.
    bool step();
    // Runs ticks while the run goes on and the next one is due before `limitMs`.
    void runBefore(std::int64_t limitMs);
    bool running() const;
    // Marks a path boundary if the cursor moved since the last mark (a record just armed).
    void markRecord();
    // The path so far, with the piece in progress ended.
    std::vector<PathVertex> path();

    Machine machine;
    VirtualClock clock;
    std::unique_ptr<TickTimer> poll = clock.createTimer();
    std::unique_ptr<TickTimer> xAxis = clock.createTimer();
    std::unique_ptr<TickTimer> yAxis = clock.createTimer();
    SimulatedBus bus{[this] { return clock.now(); }, true};
    SimulatedPortFactory ports{bus};
    PortAccess port{machine.run, ports};
    PlotterModel plotter;
    PathRecorder recorder;
    MotionControl motion{machine, {*poll, *xAxis, *yAxis}, port};
    MotionTimers timers{*poll, *xAxis, *yAxis};

private:
    std::int32_t position_ = -1;
};

// A loaded plot.
Machine loaded(const std::string& plotText, double speedFactor = 1.0);
// A random plot of short moves that stays well inside the travel area: diagonals with equal
// intervals on both axes (ticks due on the same ms), single-axis moves, general moves, empty
// records, pen up and down.
std::string randomPlot(std::mt19937& random);

}  // namespace steptrace::test
