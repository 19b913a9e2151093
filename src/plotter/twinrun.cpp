// The twin run: motion control on the virtual clock, the plotter model behind the port.
#include "plotter/twinrun.h"

#include <algorithm>

#include "motion/motioncontrol.h"
#include "motion/portaccess.h"
#include "plot/plotloader.h"
#include "port/simulatedport.h"
#include "timing/virtualclock.h"

namespace steptrace {

// Everything a run needs, made in the program's order: the timers' creation order is the
// order of ticks due at the same millisecond (poll, X, Y).
struct TwinRunner::Rig {
    Rig(const Machine& loaded, const PlotterModel& start)
        : machine(loaded),
          plotter(start),
          recorder(plotter, [this] { return clock.now() - startMs; }) {
        plotter.clearCounts();
        bus.attach(&plotter);
        plotter.setStepObserver(&recorder);
    }

    Machine machine;
    VirtualClock clock;
    std::int64_t startMs = 0;  // the clock's time at "Start plotter"; times are told from it
    std::unique_ptr<TickTimer> poll = clock.createTimer();
    std::unique_ptr<TickTimer> xAxis = clock.createTimer();
    std::unique_ptr<TickTimer> yAxis = clock.createTimer();
    SimulatedBus bus;
    SimulatedPortFactory ports{bus};
    PortAccess port{machine.run, ports};
    PlotterModel plotter;
    PathRecorder recorder;
    MotionControl motion{machine, {*poll, *xAxis, *yAxis}, port};
};

namespace {

Machine freshRun(const Machine& loaded) {
    Machine machine = loaded;
    machine.run = RunState{};
    return machine;
}

// Leaves `timer` halted in a wait that ends at the clock's next millisecond, as an axis timer
// is left by a stop or by the other axis's record end.
void keepWait(TickTimer& timer) {
    timer.setInterval(1);
    timer.setEnabled(true);
    timer.setEnabled(false);
}

}  // namespace

TwinRunner::TwinRunner(const Machine& loaded, const PlotterGeometry& geometry)
    : TwinRunner(freshRun(loaded), TwinStart{PlotterModel(geometry)}) {}

TwinRunner::TwinRunner(const Machine& loaded, const TwinStart& start)
    : rig_(std::make_unique<Rig>(loaded, start.plotter)) {
    // A kept wait ended long ago when the run starts: its first tick comes at once. The run
    // then starts a millisecond later on the clock, and every time is told from there.
    if (start.xWaitKept || start.yWaitKept) {
        if (start.xWaitKept) keepWait(*rig_->xAxis);
        if (start.yWaitKept) keepWait(*rig_->yAxis);
        rig_->startMs = 1;
        rig_->clock.advanceTo(rig_->startMs);
    }
    rig_->motion.plot_diagram();
    position_ = rig_->machine.plot.table.cursor.index();
    if (rig_->motion.phase() == RunPhase::Running) noteStart();
}

TwinRunner::~TwinRunner() = default;

std::int64_t TwinRunner::sinceStart(std::int64_t clockMs) const {
    return clockMs - rig_->startMs;
}

std::int64_t TwinRunner::nowMs() const {
    return sinceStart(rig_->clock.now());
}

bool TwinRunner::runFor(std::size_t ticks, std::int64_t untilMs) {
    Rig& rig = *rig_;
    const Position& cursor = rig.machine.plot.table.cursor;
    for (std::size_t made = 0; !finished_ && made < ticks; ++made) {
        // Without an armed axis nothing moves again; the status poll alone does not count.
        const std::optional<std::int64_t> next = rig.clock.nextTickTime();
        if (rig.motion.phase() != RunPhase::Running || !rig.motion.axisTimersArmed() || !next) {
            finish();
        } else if (sinceStart(*next) > untilMs) {
            rig.clock.advanceTo(rig.startMs + untilMs);
            finish();
        } else {
            rig.clock.step();
            if (cursor.index() != position_) {
                rig.recorder.markBoundary();
                result_.records.push_back({position_, recordStartMs_, nowMs()});
                position_ = cursor.index();
                recordStartMs_ = nowMs();
                if (rig.motion.phase() == RunPhase::Running) noteStart();
            }
        }
    }
    return finished_;
}

bool TwinRunner::startNextFile(std::string_view plotText, bool penChange) {
    Rig& rig = *rig_;
    if (!finished_ || !result_.complete) return false;
    PreparedLoad load =
        preparePlot(plotText, rig.machine.plot.table, rig.machine.settings.speed_factor);
    if (!rig.motion.restLines()) return false;
    if (penChange) rig.motion.forgetAxisWaits();
    rig.motion.haltAxes();
    LoadDisplay display;
    commitPlot(std::move(load), rig.machine.plot, display);
    rig.motion.plot_diagram();
    finished_ = false;
    result_.complete = false;
    position_ = rig.machine.plot.table.cursor.index();
    recordStartMs_ = nowMs();
    if (rig.motion.phase() == RunPhase::Running) noteStart();
    return true;
}

// Called after the tick that armed a record, when every timer's next wait is set.
void TwinRunner::noteStart() {
    Rig& rig = *rig_;
    const std::int64_t now = rig.clock.now();
    // A wait that ended while its timer was halted is due at once, whenever it started.
    const auto after = [&](const TickTimer& timer) -> std::optional<std::int64_t> {
        const std::optional<std::int64_t> end = rig.clock.waitEnd(timer);
        if (!end) return std::nullopt;
        return std::max<std::int64_t>(*end - now, 0);
    };
    const PlotterGeometry& start = rig.plotter.geometry();
    result_.starts.push_back({.position = position_,
                              .startMs = now,
                              .x = rig.plotter.x() - start.startX,
                              .y = rig.plotter.y() - start.startY,
                              .run = rig.machine.run,
                              .pollWait = after(*rig.poll),
                              .xWait = after(*rig.xAxis),
                              .yWait = after(*rig.yAxis)});
}

void TwinRunner::finish() {
    Rig& rig = *rig_;
    rig.recorder.markBoundary();
    result_.path = rig.recorder.path();
    result_.endMs = nowMs();
    result_.complete = rig.motion.phase() == RunPhase::Done;
    result_.plotter = rig.plotter;
    result_.plotter.setStepObserver(nullptr);
    finished_ = true;
}

namespace {

TwinRun runWhole(TwinRunner& runner, std::int64_t untilMs) {
    while (!runner.runFor(1 << 16, untilMs)) {
    }
    return runner.takeResult();
}

}  // namespace

TwinRun runTwin(const Machine& loaded, const PlotterGeometry& geometry, std::int64_t untilMs) {
    TwinRunner runner(loaded, geometry);
    return runWhole(runner, untilMs);
}

TwinRun runTwin(const Machine& loaded, const TwinStart& start, std::int64_t untilMs) {
    TwinRunner runner(loaded, start);
    return runWhole(runner, untilMs);
}

}  // namespace steptrace
