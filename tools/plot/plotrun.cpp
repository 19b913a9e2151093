// One run of steptrace-plot, from the device to the last line.
#include "plotrun.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>

#include "interrupts.h"
#include "plotter/twinrun.h"
#include "port/hardwareportfactory.h"
#include "port/ppdevport.h"
#include "session/jobtwins.h"
#include "text/messages.h"

namespace steptrace::plot {

namespace {

// The commanded head is followed on a plotter model far larger than any plot, so that no
// limit switch of its own ever holds a step back.
constexpr std::int32_t kShadowHalfSize = 1'000'000'000;  // steps

// Hands out the one device opened before the run.
class OpenedPort : public PortDeviceFactory {
public:
    explicit OpenedPort(Opened opened) : opened_(std::move(opened)) {}
    Opened open(std::uint16_t) override { return std::move(opened_); }

private:
    Opened opened_;
};

// The device of the run: the one named, or the hardware at the base, or the simulated
// plotter when asked for. Throws PortError with the one line to print.
PortDeviceFactory::Opened openPort(const Options& options, SimulatedBus& simulated) {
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

// The simulated plotter, when chosen, starts where the head is: at the plot's origin, or off
// it by --head.
PlotterGeometry simulatedStart(const Options& options) {
    PlotterGeometry geometry;
    geometry.startX += options.head.x;
    geometry.startY += options.head.y;
    return geometry;
}

}  // namespace

PlotRun::PlotRun(const Options& options, report::JsonlWriter& out)
    : options_(options),
      out_(out),
      simulatedPlotter_(simulatedStart(options)),
      commanded_({2 * kShadowHalfSize, 2 * kShadowHalfSize, kShadowHalfSize + options.head.x,
                  kShadowHalfSize + options.head.y}) {
    machine_.settings.activationReset();
    machine_.settings.port_base = options.portBase;
    if (options.speedFactor) machine_.settings.speed_factor = *options.speedFactor;
    machine_.settings.dir_setup_us = options.dirSetupUs;
    simulated_.attach(&simulatedPlotter_);
}

PlotRun::~PlotRun() {
    if (schedule_) schedule_->shutDown();
}

int PlotRun::run() {
    if (const std::optional<int> failed = openDevice()) return *failed;
    makeMotion();
    if (const std::optional<int> failed = load()) return *failed;
    if (const std::optional<int> failed = prepareStart()) return *failed;
    start();
    return finish(waitForEnd());
}

std::optional<int> PlotRun::openDevice() {
    try {
        PortDeviceFactory::Opened opened = openPort(options_, simulated_);
        deviceName_ = opened.description;
        device_ = std::make_unique<OpenedPort>(std::move(opened));
    } catch (const PortError& error) {
        std::cerr << "steptrace-plot: " << error.what() << '\n';
        return kExitFailed;
    }
    announced_.emplace(
        *device_, WatchedPortFactory::When::BeforeDevice,
        [this](std::uint16_t address, std::uint16_t value) { beforeWrite(address, value); });
    counted_.emplace(
        *announced_, WatchedPortFactory::When::AfterDevice,
        [this](std::uint16_t address, std::uint16_t value) { onWrite(address, value); });
    port_.emplace(machine_.run, *counted_);
    return std::nullopt;
}

// Before the byte reaches the device: a kill inside the device's write (once the device has
// taken it) finds the journal naming the head that the byte puts there, as worked out on a copy
// of the commanded head. Before the count, too: no journal of this run is written before its
// live part is.
void PlotRun::beforeWrite(std::uint16_t address, std::uint16_t value) {
    if (address != options_.portBase || !journal_) return;
    PlotterModel after = commanded_;
    after.dataWritten(static_cast<std::uint8_t>(value));
    RunPlace place = published_;
    place.headX = after.x() - kShadowHalfSize;
    place.headY = after.y() - kShadowHalfSize;
    journal_->publish(place);
}

// Once the device has taken the byte.
void PlotRun::onWrite(std::uint16_t address, std::uint16_t value) {
    if (address == options_.portBase) commanded_.dataWritten(static_cast<std::uint8_t>(value));
    ++writes_;
}

// The real run is the twin's run: the program's real-time schedule releases the ticks. It
// stands at 0 until the run starts. Its thread takes no signal: they reach the main thread,
// and break into its prompt.
void PlotRun::makeMotion() {
    {
        const InterruptsHeldBack heldBack;
        schedule_.emplace(true);
    }
    if (const std::string why = schedule_->report().priority.why; !why.empty())
        std::cerr << "steptrace-plot: " << why << '\n';
    pollTimer_ = schedule_->createTimer();
    xTimer_ = schedule_->createTimer();
    yTimer_ = schedule_->createTimer();
    motion_.emplace(machine_, MotionTimers{*pollTimer_, *xTimer_, *yTimer_}, *port_);
    // Inside the failing tick, or the command whose write failed.
    motion_->setOnFailure([this](const std::string& message) {
        failure_ = message;
        out_.error(schedule_->clockMs(), message);
    });
}

}  // namespace steptrace::plot

namespace steptrace::plot {

void PlotRun::reportFailure(const std::string& message) {
    failure_ = message;
    out_.error(schedule_->clockMs(), message);
}

// The plot file, or the job's file to start from, loaded as "Load file" does.
std::optional<int> PlotRun::load() {
    const RecordPlace from = options_.fromRecord.value_or(RecordPlace{});
    try {
        source_ = readRunSource(options_.plotFile);
    } catch (const std::runtime_error& error) {  // JobError or FileError
        out_.loadFailed(options_.plotFile, display_, error.what());
        return kExitFailed;
    }
    const std::size_t files = source_.job.plots.size();
    if (static_cast<std::size_t>(from.file) > files)
        throw NotInThePlot(messages::notAFileOfTheJob(from.file, files));
    job_.emplace(source_.job, false, true, machine_, *motion_, display_, out_,
                 [this] { return schedule_->clockMs(); });
    bool loaded = false;
    schedule_->exclusive([&] { loaded = job_->loadAt(static_cast<std::size_t>(from.file - 1)); });
    if (!loaded) return kExitFailed;
    countedFile_ = job_->current();
    recordsNow_ = recordCount(machine_.plot.table);
    if (options_.fromRecord && from.record > recordsNow_)
        throw NotInThePlot(messages::notARecordOfThePlot(from.record, recordsNow_));
    out_.port(options_.portBase, deviceName_);
    return std::nullopt;
}

// The twins the start needs, the travel of a run from a record, and the journal.
std::optional<int> PlotRun::prepareStart() {
    if (::isatty(STDERR_FILENO)) progress_.emplace(std::cerr);
    const std::size_t file = job_->current();
    std::vector<FileTwin> twins;
    try {
        if (progress_ || (options_.fromRecord && file > 0))
            twins = jobTwins(source_.job, progress_ ? job_->files() : file + 1, machine_.settings);
    } catch (const std::exception& error) {
        out_.loadFailed(options_.plotFile, display_, messages::errorBoxText(error.what()));
        return kExitFailed;
    }
    for (std::size_t later = file; later < twins.size(); ++later) totalMs_ += twins[later].ms;
    fromRecord_.emplace(schedule_->clock(), *motion_, MotionTimers{*pollTimer_, *xTimer_, *yTimer_},
                        machine_.settings.pen_settle_ms);
    if (options_.fromRecord) planFromRecord(twins);
    std::cout.flush();
    schedule_->exclusive([&] {
        journal_.emplace(source_, machine_.settings.speed_factor, std::cerr, "steptrace-plot: ");
        published_ = placeNow();
    });
    return std::nullopt;
}

// A run from a record travels, pen up, from the head to where the file's twin starts the
// record; the head is given from the run's origin, and the file starts where the twins of the
// files before it end.
void PlotRun::planFromRecord(const std::vector<FileTwin>& twins) {
    const std::size_t file = job_->current();
    const FileTwin origin = file < twins.size() ? twins[file] : FileTwin{};
    std::optional<TwinRun> twin;
    schedule_->exclusive([&] { twin = runTwin(machine_, PlotterGeometry{}); });
    if (!progress_) totalMs_ = twin->endMs;
    const RecordStart target = recordStartAt(*twin, recordPosition(options_.fromRecord->record));
    const TravelPlan& plan =
        fromRecord_->plan(target, options_.head.x - origin.startX, options_.head.y - origin.startY,
                          static_cast<std::uint8_t>(machine_.run.output_value));
    out_.travel(options_.head.x, options_.head.y, origin.startX + target.x,
                origin.startY + target.y, plan.records.size());
    totalMs_ -= target.startMs;
}

// A travel that has ended hands over to its record before anyone asks whether the run is
// over; the journal's live part follows the run at every tick, once it has written.
void PlotRun::start() {
    session_.emplace(*schedule_, machine_, *motion_, *port_, [this] { afterTick(); });
    session_->setJob(&*job_);
    session_->setOnFailure([this](const std::string& message) { reportFailure(message); });
    if (std::optional<TerminalPrompt> opened = TerminalPrompt::open())
        terminal_.emplace(std::move(*opened));
    started_ = std::chrono::steady_clock::now();
    session_->start([this] {
        job_->announcePen();
        if (options_.fromRecord)
            fromRecord_->start();
        else
            motion_->plot_diagram();
    });
}

void PlotRun::afterTick() {
    if (options_.fromRecord) fromRecord_->afterTick();
    published_ = placeNow();
    if (writes_ > 0) journal_->publish(published_);
}

// Inside an exclusive action or a tick, or after the schedule was shut down: the record in
// progress (the one travelled to, during the travel).
std::int32_t PlotRun::recordNow() const {
    if (options_.fromRecord && !fromRecord_->started()) return options_.fromRecord->record;
    return std::min(recordNumber(machine_.plot.table.cursor), recordsNow_);
}

RunPlace PlotRun::placeNow() {
    if (job_->current() != countedFile_) {
        countedFile_ = job_->current();
        recordsNow_ = recordCount(machine_.plot.table);
    }
    return {job_->current(),
            job_->files(),
            recordNow(),
            recordsNow_,
            commanded_.x() - kShadowHalfSize,
            commanded_.y() - kShadowHalfSize};
}

RunPlace PlotRun::placeExclusive() {
    RunPlace place;
    schedule_->exclusive([&] { place = placeNow(); });
    return place;
}

std::int64_t PlotRun::elapsedMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 started_)
        .count();
}

ProgressFigures PlotRun::figures() {
    ProgressFigures now;
    schedule_->exclusive([&] {
        const RunPlace place = placeNow();
        now = {place.file + 1,       place.files, place.record, place.records,
               schedule_->clockMs(), totalMs_,    elapsedMs(),  0};
    });
    now.lateMaxUs = schedule_->report().lateMaxUs;
    return now;
}

// Only a run that wrote has something to continue; until then an older journal stays.
void PlotRun::keepJournal(JournalState state) {
    const RunPlace place = placeExclusive();
    if (writes_ > 0) journal_->update(place, state, elapsedMs());
}

}  // namespace steptrace::plot
