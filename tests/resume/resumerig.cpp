// The rig of the pause and start-from-record properties.
#include "resumerig.h"

#include <set>
#include <utility>

#include "plot/plotloader.h"

namespace steptrace {

void PrintTo(const PortWrite& write, std::ostream* out) {
    *out << write.time << ':' << write.value;
}

}  // namespace steptrace

namespace steptrace::test {

// A stroke joins a vertex to the one before it, so `from` 0 is raised to 1, and `from` 4 gives
// vertex 3 to vertex 4 first.
std::vector<Stroke> strokes(const std::vector<PathVertex>& path, std::size_t from) {
    std::vector<Stroke> drawn;
    std::set<std::pair<std::int32_t, std::int32_t>> lineEnds;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < path.size(); ++i) {
        if (!path[i].penDown) continue;
        const Stroke stroke{path[i - 1].x, path[i - 1].y, path[i].x, path[i].y};
        drawn.push_back(stroke);
        if (stroke.x0 != stroke.x1 || stroke.y0 != stroke.y1) {
            lineEnds.insert({stroke.x0, stroke.y0});
            lineEnds.insert({stroke.x1, stroke.y1});
        }
    }
    // A dot where a line starts or ends adds no ink: a pause just after the pen came down
    // lifts it before the line's first step, and that is no mark of its own.
    std::erase_if(drawn, [&](const Stroke& s) {
        // Runs after all line ends are gathered, so a dot goes whether its line comes before or
        // after it: beside a line (0,0) to (3,4), a dot at (3,4) goes and one at (5,5) stays.
        return s.x0 == s.x1 && s.y0 == s.y1 && lineEnds.contains({s.x0, s.y0});
    });
    return drawn;
}

ResumeRig::ResumeRig(const Machine& loadedMachine, const PlotterGeometry& geometry)
    : machine(loadedMachine), plotter(geometry), recorder(plotter, [this] { return clock.now(); }) {
    // Only the run state starts afresh; the plot and settings stay as loaded, so one loaded
    // machine can serve several rigs.
    machine.run = RunState{};
    bus.attach(&plotter);
    plotter.setStepObserver(&recorder);
}

bool ResumeRig::step() {
    if (!clock.step()) return false;
    markRecord();
    return true;
}

// Must follow each tick, since a boundary is marked only when the cursor's index differs from the
// one last seen.
void ResumeRig::markRecord() {
    const std::int32_t position = machine.plot.table.cursor.index();
    if (position != position_) {
        recorder.markBoundary();
        position_ = position;
    }
}

bool ResumeRig::running() const {
    return motion.phase() == RunPhase::Running && motion.axisTimersArmed();
}

// The limit is exclusive: with ticks due at 10 and 12, a limit of 12 runs the first and leaves the
// second pending, so a pause at 12 comes before it. The next time is asked for anew each round, as
// a tick may change it.
void ResumeRig::runBefore(std::int64_t limitMs) {
    while (running()) {
        const std::optional<std::int64_t> next = clock.nextTickTime();
        if (!next || *next >= limitMs) return;
        step();
    }
}

// Not a plain read: it marks a boundary in the recorder, so calling it mid-run splits the piece
// being drawn.
std::vector<PathVertex> ResumeRig::path() {
    recorder.markBoundary();
    return recorder.path();
}

Machine loaded(const std::string& plotText, double speedFactor) {
    Machine machine;
    machine.settings.activationReset();
    // Set after the reset, so the reset can't replace it, and before preparePlot, which is given
    // it.
    machine.settings.speed_factor = speedFactor;
    LoadDisplay display;
    commitPlot(preparePlot(plotText, machine.plot.table, machine.settings.speed_factor),
               machine.plot, display);
    return machine;
}

std::string randomPlot(std::mt19937& random) {
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const auto signed_ = [&](int value) {
        return (pick(0, 1) ? "+" : "-") + std::to_string(value);
    };
    std::string plot;
    // At most 12 records of at most 40 steps an axis: no more than 480 steps from the start on
    // either.
    const int records = pick(3, 12);
    for (int i = 0; i < records; ++i) {
        int x = 0;
        int y = 0;
        switch (pick(0, 4)) {
            case 0:
                x = y = pick(1, 30);
                break;  // a tie on every tick
            case 1:
                x = pick(1, 40);
                break;
            case 2:
                y = pick(1, 40);
                break;
            case 3:
                x = pick(1, 40);
                y = pick(1, 40);
                break;
            default:
                break;  // empty: passed over
        }
        plot += std::string("P") + (pick(0, 2) ? "D" : "U") + signed_(x) + "," + signed_(y) + ";";
    }
    return plot;
}

}  // namespace steptrace::test
