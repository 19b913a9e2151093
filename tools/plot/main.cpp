// steptrace-plot: plots a plot file on the parallel port from a terminal. Loads it as "Load
// file" does, picks the port as the window does, runs it in real time and prints JSON Lines.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <memory>
#include <mutex>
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
#include "report/jsonl.h"
#include "report/plotloads.h"
#include "report/tracingport.h"
#include "text/messages.h"
#include "timing/realtimeschedule.h"

namespace {

constexpr const char* kUsage =
    "usage: steptrace-plot [--port 378|3BC|278|268 | --device PATH] [--speed high|medium|slow]\n"
    "                      [--simulated] PLOTFILE\n";

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitStopped = 130;  // as a shell reports a program ended by Ctrl+C

constexpr std::uint8_t kPenUp = 16;  // the pen bit of the output byte

// Set by SIGINT or SIGTERM; the main thread looks at it every few milliseconds.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void requestStop(int) {
    stopRequested.store(true);
}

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

    // The real run is the twin's run: the program's real-time schedule releases the ticks. It
    // stands at 0 until the run starts.
    RealTimeSchedule schedule(true);
    const std::unique_ptr<TickTimer> pollTimer = schedule.createTimer();
    const std::unique_ptr<TickTimer> xTimer = schedule.createTimer();
    const std::unique_ptr<TickTimer> yTimer = schedule.createTimer();
    MotionControl motion(machine, {*pollTimer, *xTimer, *yTimer}, port);
    std::optional<std::string> failure;
    // On the schedule's thread, inside the failing tick.
    motion.setOnFailure([&](const std::string& message) {
        failure = message;
        out.error(schedule.clockMs(), message);
    });

    LoadDisplay display;
    bool loaded = false;
    schedule.exclusive(
        [&] { loaded = loadPlots({options.plotFile}, false, machine, motion, display, out); });
    if (!loaded) return kExitFailed;
    out.port(options.portBase, deviceName);
    std::cout.flush();

    const RecordTable& table = machine.plot.table;
    const std::int32_t records = table.end_position - table.end_position / Position::kCols;
    std::optional<ProgressBar> progress;
    std::int64_t totalMs = 0;
    if (::isatty(STDERR_FILENO)) {
        progress.emplace(std::cerr);
        schedule.exclusive([&] { totalMs = runTwin(machine, plotter.geometry()).endMs; });
    }
    const auto running = [&] {
        return motion.phase() == RunPhase::Running && motion.axisTimersArmed();
    };

    // The first tick that finds the run over holds the timeline: nothing more is released.
    std::mutex mutex;
    std::condition_variable ended;
    bool over = false;
    std::int64_t endMs = 0;
    const auto endIfOver = [&] {
        if (running() || over) return;
        schedule.holdTimeline();
        endMs = schedule.clockMs();
        std::lock_guard lock(mutex);
        over = true;
        ended.notify_all();
    };
    schedule.setAfterTick(endIfOver);
    const auto started = std::chrono::steady_clock::now();
    const auto elapsedMs = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - started)
            .count();
    };
    schedule.exclusive([&] {
        schedule.resumeTimeline(std::chrono::microseconds(0));
        schedule.resetReport();
        motion.plot_diagram();
        endIfOver();
    });
    const auto figures = [&] {
        ProgressFigures now;
        schedule.exclusive([&] {
            now = {std::min(table.cursor.number(), records),
                   records,
                   schedule.clockMs(),
                   totalMs,
                   elapsedMs(),
                   0};
        });
        now.lateMaxUs = schedule.report().lateMaxUs;
        return now;
    };

    bool stopped = false;
    for (std::unique_lock lock(mutex); !over;) {
        if (ended.wait_for(lock, std::chrono::milliseconds(20), [&] { return over; })) break;
        lock.unlock();
        if (stopRequested.load()) {
            // The pen goes up; the step and direction lines keep their levels. "stop" then
            // releases the port.
            schedule.exclusive([&] {
                if (!running()) return;
                stopped = true;
                try {
                    if (writes > 0 && (machine.run.output_value & kPenUp) == 0) {
                        port.outPort(options.portBase,
                                     static_cast<std::uint16_t>(machine.run.output_value | kPenUp));
                    }
                } catch (const PortError& error) {
                    failure = error.what();
                    out.error(schedule.clockMs(), error.what());
                }
                motion.stop();
                endIfOver();
            });
        } else if (progress) {
            progress->update(figures());
        }
        lock.lock();
    }
    if (progress) progress->finish(figures());
    schedule.shutDown();
    const RunPhase phase = motion.phase();
    const std::string_view reason = failure ? "failed" : endReason(phase, stopped);
    out.end(endMs, reason, writes, table.cursor.index());
    out.timing(schedule.report());
    std::cout.flush();
    if (failure) {
        std::cerr << "steptrace-plot: " << *failure << '\n';
        return kExitFailed;
    }
    return reason == "done" ? kExitDone : reason == "stopped" ? kExitStopped : kExitFailed;
}
