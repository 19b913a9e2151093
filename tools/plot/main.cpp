// steptrace-plot: plots a plot file on the parallel port from a terminal. Loads it as "Load
// file" does, picks the port as the window does, runs it in real time and prints JSON Lines.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "motion/machine.h"
#include "motion/motioncontrol.h"
#include "motion/portaccess.h"
#include "options.h"
#include "plot/plotloader.h"
#include "plotter/plottermodel.h"
#include "plotter/twinrun.h"
#include "port/hardwareportfactory.h"
#include "port/ppdevport.h"
#include "port/simulatedport.h"
#include "progress.h"
#include "realtimerun.h"
#include "report/jsonl.h"
#include "report/plotloads.h"
#include "report/tracingport.h"
#include "text/messages.h"

namespace {

constexpr const char* kUsage =
    "usage: steptrace-plot [--port 378|3BC|278|268 | --device PATH] [--speed high|medium|slow]\n"
    "                      [--simulated] PLOTFILE\n";

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitStopped = 130;  // as a shell reports a program ended by Ctrl+C

constexpr std::uint8_t kPenUp = 16;  // the pen bit of the output byte

// Set by SIGINT or SIGTERM; the run loop's sleep ends at once.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void requestStop(int) {
    stopRequested.store(true);
}

// No SA_RESTART: the signal cuts the run loop's sleep short.
void stopOnSignals() {
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM}) ::sigaction(signal, &action, nullptr);
}

// Hands out the one device opened before the run.
class OpenedPort : public steptrace::PortDeviceFactory {
public:
    explicit OpenedPort(Opened opened) : opened_(std::move(opened)) {}
    Opened open(std::uint16_t) override { return std::move(opened_); }

private:
    Opened opened_;
};

// The device of the run: the one named, or the hardware at the base, or the simulated
// plotter when asked for. Throws PortError with the one line to print.
steptrace::PortDeviceFactory::Opened openPort(const steptrace::plot::Options& options,
                                              steptrace::SimulatedBus& simulated) {
    using namespace steptrace;
    if (options.simulated) {
        return {std::make_unique<SimulatedPort>(simulated, options.portBase),
                messages::simulatedPlotterDevice(),
                {}};
    }
    if (options.device) {
        return {
            std::make_unique<PpdevPort>(*options.device, options.portBase), *options.device, {}};
    }
    HardwarePort hardware = openHardwarePort(options.portBase);
    if (!hardware.device)
        throw PortError(messages::cannotPlotOnPort(options.portBase, hardware.reason));
    return {std::move(hardware.device), hardware.description, {}};
}

std::string_view endReason(steptrace::RunPhase phase, bool stopped) {
    if (phase == steptrace::RunPhase::Failed) return "failed";
    if (stopped) return "stopped";
    return phase == steptrace::RunPhase::Done ? "done" : "failed";
}

}  // namespace

int main(int argc, char* argv[]) {
    using namespace steptrace;
    using namespace steptrace::plot;
    using namespace steptrace::report;

    std::ios::sync_with_stdio(false);
    Options options;
    try {
        options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        std::cerr << "steptrace-plot: " << error.what() << '\n' << kUsage;
        return kExitUsage;
    }
    stopOnSignals();
    JsonlWriter out(std::cout);

    Machine machine;
    machine.settings.activationReset();
    machine.settings.port_base = options.portBase;
    if (options.speedFactor) machine.settings.speed_factor = *options.speedFactor;

    PlotterModel plotter;
    SimulatedBus simulated;
    simulated.attach(&plotter);
    std::optional<OpenedPort> device;
    std::string deviceName;
    try {
        PortDeviceFactory::Opened opened = openPort(options, simulated);
        deviceName = opened.description;
        device.emplace(std::move(opened));
    } catch (const PortError& error) {
        std::cerr << "steptrace-plot: " << error.what() << '\n';
        return kExitFailed;
    }
    std::uint64_t writes = 0;
    TracingPortFactory counted(*device, [&writes](std::uint16_t, std::uint16_t) { ++writes; });
    PortAccess port(machine.run, counted);

    RealTimeRun run;
    MotionControl motion(machine, run.timers(), port);
    std::optional<std::string> failure;
    motion.setOnFailure([&](const std::string& message) {
        failure = message;
        out.error(run.virtualMs(), message);
    });

    LoadDisplay display;
    if (!loadPlots({options.plotFile}, false, machine, motion, display, out)) return kExitFailed;
    out.port(options.portBase, deviceName);
    std::cout.flush();

    const RecordTable& table = machine.plot.table;
    const std::int32_t records = table.end_position - table.end_position / Position::kCols;
    std::optional<ProgressBar> progress;
    std::int64_t totalMs = 0;
    if (::isatty(STDERR_FILENO)) {
        progress.emplace(std::cerr);
        totalMs = runTwin(machine, plotter.geometry()).endMs;
    }
    const auto figures = [&] {
        return ProgressFigures{std::min(table.cursor.number(), records),
                               records,
                               run.virtualMs(),
                               totalMs,
                               run.elapsedMs(),
                               run.lateness().maxUs};
    };

    motion.plot_diagram();
    run.run([&] { return motion.phase() != RunPhase::Running || !motion.axisTimersArmed(); },
            stopRequested,
            [&] {
                if (progress) progress->update(figures());
            });

    const bool stopped = stopRequested.load() && motion.phase() == RunPhase::Running;
    if (stopped) {
        // The pen goes up; the step and direction lines keep their levels. "stop" then
        // releases the port.
        try {
            if (writes > 0 && (machine.run.output_value & kPenUp) == 0) {
                port.outPort(options.portBase,
                             static_cast<std::uint16_t>(machine.run.output_value | kPenUp));
            }
        } catch (const PortError& error) {
            failure = error.what();
            out.error(run.virtualMs(), error.what());
        }
        motion.stop();
    }
    if (progress) progress->finish(figures());
    const RunPhase phase = motion.phase();
    const std::string_view reason = failure ? "failed" : endReason(phase, stopped);
    out.end(run.virtualMs(), reason, writes, table.cursor.index());
    const Lateness& late = run.lateness();
    out.timing({late.wakeUps, late.percentileUs(0.5), late.percentileUs(0.99), late.maxUs,
                late.totalUs, run.elapsedMs(), run.virtualMs()});
    std::cout.flush();
    if (failure) {
        std::cerr << "steptrace-plot: " << *failure << '\n';
        return kExitFailed;
    }
    return reason == "done" ? kExitDone : reason == "stopped" ? kExitStopped : kExitFailed;
}
