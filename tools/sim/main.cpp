// steptrace-sim: the program's core without a window, on a virtual clock and the simulated
// plotter. Loads plot files as "Load file" would, optionally runs them, and prints JSON Lines.
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "motion/machine.h"
#include "motion/motioncontrol.h"
#include "motion/portaccess.h"
#include "options.h"
#include "plotter/pathrecorder.h"
#include "plotter/pathsvg.h"
#include "plotter/plottermodel.h"
#include "plotter/twinrun.h"
#include "port/simulatedport.h"
#include "port/watchedport.h"
#include "realtimerun.h"
#include "report/jsonl.h"
#include "report/plotloads.h"
#include "resume/startfromrecord.h"
#include "runload.h"
#include "session/jobrun.h"
#include "session/jobtwins.h"
#include "session/runsource.h"
#include "text/messages.h"
#include "text/outputfiles.h"
#include "timing/realtimeschedule.h"
#include "timing/virtualclock.h"
#include "virtualrun.h"

namespace {

constexpr const char* kUsage =
    "usage: steptrace-sim [--speed high|medium|slow] [--port 378|3BC|278|268] [--records]\n"
    "                     [--run] [--realtime] [--trace] [--until MS] [--stop-at MS]\n"
    "                     [--status T=V[,T=V...]] [--plotter W,H,X0,Y0] [--summary]\n"
    "                     [--svg FILE] [--pause-at MS --resume-at MS]...\n"
    "                     [--from-record K|F:K [--origin X,Y]] [--dir-setup-us N]\n"
    "                     PLOTFILE... | JOB\n";

constexpr int kExitLoadFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitSvgNotWritten = 3;

// The drawing, written whole or not at all. Throws OutputError.
void writeSvgFile(const std::string& file, const steptrace::PathRecorder& recorder,
                  const steptrace::PlotterModel& plotter) {
    std::ostringstream svg;
    steptrace::writePathSvg(svg, recorder.path(), plotter.geometry());
    steptrace::StagedFiles files;
    files.stage(file, svg.str());
    files.commit();
}

// Writes the drawing; false, said on standard error, when it could not be written.
bool drawingWritten(const std::string& file, const steptrace::PathRecorder& recorder,
                    const steptrace::PlotterModel& plotter) {
    try {
        writeSvgFile(file, recorder, plotter);
    } catch (const steptrace::OutputError& error) {
        std::cerr << "steptrace-sim: " << steptrace::messages::cannotWritePlot(file, error.what())
                  << '\n';
        return false;
    }
    return true;
}

// How the real-time run kept its schedule, after the progress line when there is one.
void printTiming(const steptrace::RealTimeSchedule& schedule, steptrace::report::JsonlWriter& out) {
    if (::isatty(STDERR_FILENO)) std::cerr << '\n';
    out.timing(schedule.report());
    std::cout.flush();
}

// The presses and changes the options script; "Start plotter" at 0 unless the run starts from
// a record.
steptrace::sim::RunSchedule scheduleOf(const steptrace::sim::Options& options,
                                       std::int32_t penSettleMs) {
    return {options.run && !options.fromRecord,
            options.statusChanges,
            options.stopAt,
            options.until,
            options.pauses,
            penSettleMs};
}

// The settings as the activation reset leaves them, then the menu choices.
steptrace::Machine machineFor(const steptrace::sim::Options& options) {
    steptrace::Machine machine;
    machine.settings.activationReset();
    if (options.speedFactor) machine.settings.speed_factor = *options.speedFactor;
    if (options.portBase) machine.settings.port_base = *options.portBase;
    machine.settings.dir_setup_us = options.dirSetupUs;
    return machine;
}

// The drawing's file, checked before the run: not a plot file of the run, and a file that can
// be replaced. The message to print, or none.
std::optional<std::string> svgFileRefused(const steptrace::sim::Options& options) {
    using namespace steptrace;
    for (const std::string& plotFile : options.plotFiles) {
        if (sameFile(*options.svgFile, plotFile))
            return messages::outputIsAnInput(plotFile, "--svg");
    }
    try {
        outputTarget(*options.svgFile);
    } catch (const OutputError& error) {
        return messages::cannotWritePlot(*options.svgFile, error.what());
    }
    return std::nullopt;
}

// Whether the drawing's file can be written, said on standard error when not; a run cut short
// then leaves no temporary drawing behind.
bool svgFileAccepted(const steptrace::sim::Options& options) {
    if (const std::optional<std::string> refused = svgFileRefused(options)) {
        std::cerr << "steptrace-sim: " << *refused << '\n';
        return false;
    }
    steptrace::removeStagedFilesOnSignals();
    return true;
}

// Progress of a real-time run on a terminal: the record and the time on the timeline, on one
// line that rewrites itself. Nothing when standard error is not a terminal.
std::function<void()> progressOnTerminal(const steptrace::Machine& machine,
                                         const std::optional<steptrace::JobRun>& job,
                                         std::function<std::int64_t()> nowMs) {
    if (!::isatty(STDERR_FILENO)) return {};
    return [&machine, &job, nowMs = std::move(nowMs)] {
        const steptrace::RecordTable& table = machine.plot.table;
        std::cerr << '\r';
        if (job && job->files() > 1)
            std::cerr << "file " << job->current() + 1 << " of " << job->files() << " \u00b7 ";
        std::cerr << "record " << table.cursor.index() + 1 << " of " << table.end_position << ", "
                  << nowMs() / 1000.0 << " s" << std::flush;
    };
}

}  // namespace

int main(int argc, char* argv[]) {
    using namespace steptrace;
    using namespace steptrace::sim;
    using namespace steptrace::report;

    std::ios::sync_with_stdio(false);
    Options options;
    try {
        options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        std::cerr << "steptrace-sim: " << error.what() << '\n' << kUsage;
        return kExitUsage;
    }
    if (options.svgFile && !svgFileAccepted(options)) return kExitSvgNotWritten;
    JsonlWriter out(std::cout);
    Machine machine = machineFor(options);

    // Poll first, then X, then Y: the clock runs timers due at the same millisecond in the
    // order they were made. With --realtime the same clock's ticks are released at real times,
    // and `t` stays the time on that clock.
    VirtualClock clock;
    std::optional<RealTimeSchedule> realTime;
    // Held at 0 until the run: the loads take no time on the timeline, as on the virtual clock.
    if (options.realtime) realTime.emplace(true);
    const auto timer = [&] { return realTime ? realTime->createTimer() : clock.createTimer(); };
    const auto now = [&] { return realTime ? realTime->clockMs() : clock.now(); };
    const std::unique_ptr<TickTimer> pollTimer = timer();
    const std::unique_ptr<TickTimer> xTimer = timer();
    const std::unique_ptr<TickTimer> yTimer = timer();

    SimulatedBus bus;
    PlotterModel plotter(options.plotter.value_or(PlotterGeometry{}));
    if (options.plotterAttached()) bus.attach(&plotter);
    PathRecorder recorder(plotter, now);
    if (options.svgFile) plotter.setStepObserver(&recorder);
    SimulatedPortFactory simulatedPorts(bus);
    WatchedPortFactory tracedPorts(
        simulatedPorts, WatchedPortFactory::When::AfterDevice,
        [&](std::uint16_t address, std::uint16_t value) { out.write(now(), address, value); });
    PortAccess port(machine.run,
                    options.trace ? static_cast<PortDeviceFactory&>(tracedPorts) : simulatedPorts);

    // Made at virtual time 0, the program's start: the status poll ticks from 10 ms on.
    MotionControl motion(machine, {*pollTimer, *xTimer, *yTimer}, port);
    motion.setOnFailure([&](const std::string& message) { out.error(now(), message); });

    // Loads as "Load file" does: with the status poll possibly ticking already, inside an
    // exclusive action on the real-time schedule.
    LoadDisplay display;
    const auto exclusive = [&](const std::function<void()>& action) {
        realTime ? realTime->exclusive(action) : action();
    };
    std::optional<JobRun> job;
    // A run from a record: the twin, from the plot's origin, says where the record starts.
    StartFromRecord fromRecord(realTime ? realTime->clock() : clock, motion,
                               {*pollTimer, *xTimer, *yTimer}, machine.settings.pen_settle_ms);
    std::optional<bool> allLoaded;
    try {
        allLoaded = loadRun(options, machine, motion, display, out, now, exclusive, job);
        if (allLoaded && options.fromRecord)
            planFromRecord(options, machine, plotter.geometry(), bus, job, fromRecord, out);
    } catch (const UsageError& error) {
        std::cerr << "steptrace-sim: " << error.what() << '\n' << kUsage;
        return kExitUsage;
    }
    if (!allLoaded) return kExitLoadFailed;
    // On the real-time schedule the travel starts when the timeline does.
    if (options.fromRecord && !realTime) fromRecord.start();

    // A straight piece of the drawing ends with its record, as in the twin.
    const Position& cursor = machine.plot.table.cursor;
    std::int32_t recordRunning = cursor.index();
    const auto afterTick = [&] {
        if (options.fromRecord) fromRecord.afterTick();
        if (cursor.index() == recordRunning) return;
        recorder.markBoundary();
        recordRunning = cursor.index();
    };
    const RunSchedule schedule = scheduleOf(options, machine.settings.pen_settle_ms);
    JobRun* const jobRun = job && options.run ? &*job : nullptr;
    if (jobRun) exclusive([&] { jobRun->announcePen(); });
    // Nothing is released after the run; the rest reads what it left.
    const RunEnd end =
        realTime ? runInRealTime(
                       schedule, *realTime, machine, motion, port, bus,
                       {afterTick, jobRun, progressOnTerminal(machine, job, now),
                        options.fromRecord ? [&] { fromRecord.start(); } : std::function<void()>()})
                 : runVirtually(schedule, clock, motion, bus, afterTick,
                                [&] { return jobRun && jobRun->startNext() == NextFile::Started; });
    out.end(end.time, end.reason, bus.writeCount(), cursor.index());
    if (options.summary) out.summary(plotter);
    if (realTime) printTiming(*realTime, out);
    std::cout.flush();
    if (options.svgFile) {
        recorder.markBoundary();
        if (!drawingWritten(*options.svgFile, recorder, plotter)) return kExitSvgNotWritten;
    }
    return *allLoaded && (!job || job->allLoaded()) ? 0 : kExitLoadFailed;
}
