// steptrace-plot: plots a plot file on the parallel port from a terminal. Loads it as "Load
// file" does, picks the port as the window does, runs it in real time and prints JSON Lines.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interrupts.h"
#include "job/jobread.h"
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
#include "resume/startfromrecord.h"
#include "runjournal.h"
#include "session/runsession.h"
#include "terminalprompt.h"
#include "text/messages.h"
#include "timing/realtimeschedule.h"

namespace {

constexpr const char* kUsage =
    "usage: steptrace-plot [--port 378|3BC|278|268 | --device PATH] [--speed high|medium|slow]\n"
    "                      [--from-record K [--head X,Y]] [--simulated] [--dir-setup-us N]\n"
    "                      PLOTFILE\n";

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitStopped = 130;  // as a shell reports a program ended by Ctrl+C

// The commanded head is followed on a plotter model far larger than any plot, so that no
// limit switch of its own ever holds a step back.
constexpr std::int32_t kShadowHalfSize = 1'000'000'000;  // steps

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
    // A job read as a plot would load as empty records and "plot" nothing.
    if (job::isJobFile(options.plotFile)) {
        std::cerr << "steptrace-plot: " << messages::jobNotPlottedHere(options.plotFile) << '\n'
                  << kUsage;
        return kExitUsage;
    }
    catchInterrupts();
    JsonlWriter out(std::cout);

    Machine machine;
    machine.settings.activationReset();
    machine.settings.port_base = options.portBase;
    if (options.speedFactor) machine.settings.speed_factor = *options.speedFactor;
    machine.settings.dir_setup_us = options.dirSetupUs;

    // The simulated plotter, when chosen, starts where the head is: at the plot's origin, or
    // off it by --head.
    PlotterGeometry simulatedStart;
    simulatedStart.startX += options.head.x;
    simulatedStart.startY += options.head.y;
    PlotterModel plotter(simulatedStart);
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
    // The head as commanded, in steps from the plot's origin: every data byte the device took,
    // followed on a plotter model of its own.
    PlotterModel commanded({2 * kShadowHalfSize, 2 * kShadowHalfSize,
                            kShadowHalfSize + options.head.x, kShadowHalfSize + options.head.y});
    std::uint64_t writes = 0;
    // Made once the plot is loaded, in an exclusive action; the writes and ticks publish the
    // head to its live part from then on.
    std::optional<RunJournal> journal;
    std::int32_t recordPublished = 1;
    TracingPortFactory counted(*device, [&](std::uint16_t address, std::uint16_t value) {
        if (address == options.portBase) {
            commanded.dataWritten(static_cast<std::uint8_t>(value));
            // Before the byte reaches the device: a kill inside the device's write (where it
            // is seen) finds the journal naming the head that the byte puts there. Before the
            // count, too: no journal of this run is written before its live part is.
            if (journal) {
                journal->publish(recordPublished, commanded.x() - kShadowHalfSize,
                                 commanded.y() - kShadowHalfSize);
            }
        }
        ++writes;
    });
    PortAccess port(machine.run, counted);

    // The real run is the twin's run: the program's real-time schedule releases the ticks. It
    // stands at 0 until the run starts. Its thread takes no signal: they reach the main thread,
    // and break into its prompt.
    std::optional<RealTimeSchedule> scheduleMade;
    {
        const InterruptsHeldBack heldBack;
        scheduleMade.emplace(true);
    }
    RealTimeSchedule& schedule = *scheduleMade;
    if (const std::string why = schedule.report().priority.why; !why.empty()) {
        std::cerr << "steptrace-plot: " << why << '\n';
    }
    const std::unique_ptr<TickTimer> pollTimer = schedule.createTimer();
    const std::unique_ptr<TickTimer> xTimer = schedule.createTimer();
    const std::unique_ptr<TickTimer> yTimer = schedule.createTimer();
    const MotionTimers timers{*pollTimer, *xTimer, *yTimer};
    MotionControl motion(machine, timers, port);
    std::optional<std::string> failure;
    // Inside the failing tick, or the command whose write failed.
    const auto reportFailure = [&](const std::string& message) {
        failure = message;
        out.error(schedule.clockMs(), message);
    };
    motion.setOnFailure(reportFailure);

    LoadDisplay display;
    bool loaded = false;
    schedule.exclusive(
        [&] { loaded = loadPlots({options.plotFile}, false, machine, motion, display, out); });
    if (!loaded) return kExitFailed;

    const RecordTable& table = machine.plot.table;
    const std::int32_t records = recordCount(table);
    if (options.fromRecord && *options.fromRecord > records) {
        std::cerr << "steptrace-plot: "
                  << messages::notARecordOfThePlot(*options.fromRecord, records) << '\n'
                  << kUsage;
        return kExitUsage;
    }
    out.port(options.portBase, deviceName);

    std::optional<ProgressBar> progress;
    if (::isatty(STDERR_FILENO)) progress.emplace(std::cerr);
    std::optional<TwinRun> twin;
    if (progress || options.fromRecord)
        schedule.exclusive([&] { twin = runTwin(machine, PlotterGeometry{}); });

    // A run from a record travels, pen up, from the head to where the twin starts the record.
    StartFromRecord fromRecord(schedule.clock(), motion, timers, machine.settings.pen_settle_ms);
    std::int64_t totalMs = twin ? twin->endMs : 0;
    if (options.fromRecord) {
        const RecordStart target = recordStartAt(*twin, recordPosition(*options.fromRecord));
        const TravelPlan& plan =
            fromRecord.plan(target, options.head.x, options.head.y,
                            static_cast<std::uint8_t>(machine.run.output_value));
        out.travel(options.head.x, options.head.y, target.x, target.y, plan.records.size());
        totalMs -= target.startMs;
    }
    std::cout.flush();

    // The record in progress (the one travelled to, during the travel) and the commanded head;
    // inside an exclusive action or a tick, or after the schedule was shut down.
    const auto recordNow = [&] {
        if (options.fromRecord && !fromRecord.started()) return *options.fromRecord;
        return std::min(recordNumber(table.cursor), records);
    };
    const auto headNow = [&] {
        return HeadPosition{commanded.x() - kShadowHalfSize, commanded.y() - kShadowHalfSize};
    };
    // The journal's live part follows the run at every tick, once it has written.
    const auto publishLive = [&] {
        recordPublished = recordNow();
        const HeadPosition head = headNow();
        if (writes > 0) journal->publish(recordPublished, head.x, head.y);
    };
    schedule.exclusive([&] {
        journal.emplace(options.plotFile, machine.settings.speed_factor, records, std::cerr);
    });
    // A travel that has ended hands over to its record before anyone asks whether the run is
    // over.
    RunSession session(schedule, machine, motion, port, [&] {
        if (options.fromRecord) fromRecord.afterTick();
        publishLive();
    });
    session.setOnFailure(reportFailure);
    const auto started = std::chrono::steady_clock::now();
    const auto elapsedMs = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - started)
            .count();
    };
    session.start([&] {
        if (options.fromRecord)
            fromRecord.start();
        else
            motion.plot_diagram();
    });

    const auto figures = [&] {
        ProgressFigures now;
        schedule.exclusive(
            [&] { now = {recordNow(), records, schedule.clockMs(), totalMs, elapsedMs(), 0}; });
        now.lateMaxUs = schedule.report().lateMaxUs;
        return now;
    };
    // Only a run that wrote has something to continue; until then an older journal stays.
    const auto keepJournal = [&](JournalState state) {
        std::int32_t record = 0;
        HeadPosition head;
        schedule.exclusive([&] {
            record = recordNow();
            head = headNow();
        });
        if (writes > 0) journal->update(record, head.x, head.y, state, elapsedMs());
    };

    const std::optional<TerminalPrompt> terminal = TerminalPrompt::open();
    int interruptsTaken = 0;
    // The pen goes up unless nothing was written yet (the output byte is no pen position then).
    const auto stopRun = [&] { session.stop(writes > 0); };
    // Pen up and the timeline held, as "Pause" does; then the terminal decides. Another
    // Ctrl+C or a SIGTERM while it waits is a stop.
    const auto pauseAndAsk = [&] {
        const std::optional<std::int64_t> pausedAt = session.pause();
        if (!pausedAt) return;
        std::int32_t record = 0;
        schedule.exclusive([&] { record = recordNow(); });
        // The progress line ends before anything else comes on the terminal.
        if (progress) progress->finish(figures());
        out.pause(*pausedAt);
        std::cout.flush();
        keepJournal(JournalState::Paused);
        const auto giveUp = [&] {
            return terminateRequested() || interruptCount() > interruptsTaken;
        };
        const PauseAnswer answer =
            terminal->ask(messages::pausedResumeOrStop(record, records), giveUp);
        if (answer == PauseAnswer::Stop || giveUp()) {
            stopRun();
            return;
        }
        if (const std::optional<std::int64_t> resumedAt = session.resume()) out.resume(*resumedAt);
        std::cout.flush();
        keepJournal(JournalState::Running);
    };

    const RunEnd end = session.waitForEnd(std::chrono::milliseconds(20), [&] {
        if (terminateRequested()) {
            stopRun();
        } else if (const int count = interruptCount(); count > interruptsTaken) {
            // Two Ctrl+C before the first was seen are a stop, as a second one at the question.
            const bool twice = count - interruptsTaken >= 2;
            interruptsTaken = count;
            if (terminal && !twice)
                pauseAndAsk();
            else
                stopRun();
        } else {
            keepJournal(JournalState::Running);
            if (progress) progress->update(figures());
        }
    });
    if (progress) progress->finish(figures());
    schedule.shutDown();
    const std::string_view reason = end.reason;
    out.end(end.time, reason, writes, table.cursor.index());
    out.timing(schedule.report());
    std::cout.flush();

    // A run that wrote and did not end keeps its journal, and says how to go on from where
    // it stopped: on a terminal, and as the last JSON line.
    const std::int32_t lastRecord = recordNow();
    const HeadPosition lastHead = headNow();
    if (reason == "done") {
        journal->finish();
    } else if (writes > 0) {
        journal->update(lastRecord, lastHead.x, lastHead.y, JournalState::Stopped, elapsedMs());
        const std::string command = continueCommand(options, lastRecord, lastHead);
        out.continueWith(command);
        std::cout.flush();
        if (progress) std::cerr << messages::continueWith(command) << '\n';
    }
    if (failure) {
        std::cerr << "steptrace-plot: " << *failure << '\n';
        return kExitFailed;
    }
    return reason == "done" ? kExitDone : reason == "stopped" ? kExitStopped : kExitFailed;
}
