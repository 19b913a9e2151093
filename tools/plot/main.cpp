// steptrace-plot: plots a plot file on the parallel port from a terminal. Loads it as "Load
// file" does, picks the port as the window does, runs it in real time and prints JSON Lines.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "interrupts.h"
#include "motion/machine.h"
#include "motion/motioncontrol.h"
#include "motion/portaccess.h"
#include "motion/scheduledpause.h"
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

constexpr std::uint8_t kPenUp = 16;  // the pen bit of the output byte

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
    TracingPortFactory counted(*device, [&](std::uint16_t address, std::uint16_t value) {
        ++writes;
        if (address == options.portBase) commanded.dataWritten(static_cast<std::uint8_t>(value));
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

    const auto running = [&] {
        const RunPhase phase = motion.phase();
        return phase == RunPhase::Paused ||
               (phase == RunPhase::Running && motion.axisTimersArmed());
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
    // A travel that has ended hands over to its record before anyone asks whether the run is
    // over.
    schedule.setAfterTick([&] {
        if (options.fromRecord) fromRecord.afterTick();
        endIfOver();
    });
    const auto started = std::chrono::steady_clock::now();
    const auto elapsedMs = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - started)
            .count();
    };
    schedule.exclusive([&] {
        schedule.resumeTimeline(std::chrono::microseconds(0));
        schedule.resetReport();
        if (options.fromRecord)
            fromRecord.start();
        else
            motion.plot_diagram();
        endIfOver();
    });

    // The record in progress (the one travelled to, during the travel) and the commanded head;
    // inside an exclusive action, or after the schedule was shut down.
    const auto recordNow = [&] {
        if (options.fromRecord && !fromRecord.started()) return *options.fromRecord;
        return std::min(recordNumber(table.cursor), records);
    };
    const auto headNow = [&] {
        return HeadPosition{commanded.x() - kShadowHalfSize, commanded.y() - kShadowHalfSize};
    };
    const auto figures = [&] {
        ProgressFigures now;
        schedule.exclusive(
            [&] { now = {recordNow(), records, schedule.clockMs(), totalMs, elapsedMs(), 0}; });
        now.lateMaxUs = schedule.report().lateMaxUs;
        return now;
    };
    RunJournal journal(options.plotFile, machine.settings.speed_factor, records, std::cerr);
    // Only a run that wrote has something to continue; until then an older journal stays.
    const auto keepJournal = [&](JournalState state) {
        std::int32_t record = 0;
        HeadPosition head;
        schedule.exclusive([&] {
            record = recordNow();
            head = headNow();
        });
        if (writes > 0) journal.update(record, head.x, head.y, state, elapsedMs());
    };

    const std::optional<TerminalPrompt> terminal = TerminalPrompt::open();
    bool stopped = false;
    bool paused = false;
    int interruptsTaken = 0;
    // The pen goes up (a paused run has it up already); the step and direction lines keep
    // their levels. "stop" then releases the port.
    const auto stopRun = [&] {
        schedule.exclusive([&] {
            if (!running()) return;
            stopped = true;
            try {
                if (!paused && writes > 0 && (machine.run.output_value & kPenUp) == 0) {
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
    };
    // Pen up and the timeline held, as "Pause" does; then the terminal decides. Another
    // Ctrl+C or a SIGTERM while it waits is a stop.
    const auto pauseAndAsk = [&] {
        std::int64_t at = 0;
        std::int32_t record = 0;
        schedule.exclusive([&] {
            paused = running() && pauseOnSchedule(schedule, motion);
            at = schedule.clockMs();
            record = recordNow();
            endIfOver();
        });
        if (!paused) return;
        // The progress line ends before anything else comes on the terminal.
        if (progress) progress->finish(figures());
        out.pause(at);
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
        bool resumed = false;
        schedule.exclusive([&] {
            resumed = resumeOnSchedule(schedule, motion,
                                       std::chrono::milliseconds(machine.settings.pen_settle_ms));
            at = schedule.clockMs();
            endIfOver();
        });
        paused = false;
        if (resumed) out.resume(at);
        std::cout.flush();
        keepJournal(JournalState::Running);
    };

    for (std::unique_lock lock(mutex); !over;) {
        if (ended.wait_for(lock, std::chrono::milliseconds(20), [&] { return over; })) break;
        lock.unlock();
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
        lock.lock();
    }
    if (progress) progress->finish(figures());
    schedule.shutDown();
    const RunPhase phase = motion.phase();
    const std::string_view reason = failure ? "failed" : endReason(phase, stopped);
    out.end(endMs, reason, writes, table.cursor.index());
    out.timing(schedule.report());
    std::cout.flush();

    // A run that wrote and did not end keeps its journal, and says how to go on from where
    // it stopped: on a terminal, and as the last JSON line.
    const std::int32_t lastRecord = recordNow();
    const HeadPosition lastHead = headNow();
    if (reason == "done") {
        journal.finish();
    } else if (writes > 0) {
        journal.update(lastRecord, lastHead.x, lastHead.y, JournalState::Stopped, elapsedMs());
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
