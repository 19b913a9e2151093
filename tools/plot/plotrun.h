// One run of steptrace-plot: the device, the real-time schedule, the plot or job on the
// session, the journal, and the terminal's questions at a pause or a pen change.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "motion/machine.h"
#include "motion/motioncontrol.h"
#include "motion/portaccess.h"
#include "options.h"
#include "plotter/plottermodel.h"
#include "port/portdevice.h"
#include "port/watchedport.h"
#include "port/simulatedport.h"
#include "progress.h"
#include "report/jsonl.h"
#include "resume/startfromrecord.h"
#include "session/jobrun.h"
#include "session/jobtwins.h"
#include "session/runjournal.h"
#include "session/runplace.h"
#include "session/runsession.h"
#include "session/runsource.h"
#include "terminalprompt.h"
#include "timing/realtimeschedule.h"

namespace steptrace::plot {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitStopped = 130;  // as a shell reports a program ended by Ctrl+C

// A command line that names something the plot or job does not have; the message is printed
// after "steptrace-plot: ", with the usage.
class NotInThePlot : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PlotRun {
public:
    PlotRun(const Options& options, report::JsonlWriter& out);
    ~PlotRun();
    PlotRun(const PlotRun&) = delete;
    PlotRun& operator=(const PlotRun&) = delete;

    // The whole run, from the device to the last line; the exit status. Throws NotInThePlot.
    int run();

private:
    std::optional<int> openDevice();
    void makeMotion();
    std::optional<int> load();
    std::optional<int> prepareStart();
    void planFromRecord(const std::vector<FileTwin>& twins);
    void start();
    RunEnd waitForEnd();
    int finish(const RunEnd& end);

    void reportFailure(const std::string& message);
    std::optional<std::string> penAwaited();
    void beforeWrite(std::uint16_t address, std::uint16_t value);
    void onWrite(std::uint16_t address, std::uint16_t value);
    void afterTick();
    std::int32_t recordNow() const;
    RunPlace placeNow();
    RunPlace placeExclusive();
    ProgressFigures figures();
    void keepJournal(JournalState state);
    void stopRun();
    void pauseAndAsk();
    void askForPen(const std::string& pen);
    bool giveUp() const;
    std::int64_t elapsedMs() const;

    const Options& options_;
    report::JsonlWriter& out_;
    Machine machine_;
    PlotterModel simulatedPlotter_;
    SimulatedBus simulated_;
    std::unique_ptr<PortDeviceFactory> device_;
    std::string deviceName_;
    PlotterModel commanded_;  // the head as commanded: every data byte the device took
    std::uint64_t writes_ = 0;
    std::optional<WatchedPortFactory> announced_;  // tells the journal before the device
    std::optional<WatchedPortFactory> counted_;
    std::optional<PortAccess> port_;
    std::optional<RealTimeSchedule> schedule_;
    std::unique_ptr<TickTimer> pollTimer_, xTimer_, yTimer_;
    std::optional<MotionControl> motion_;
    std::optional<std::string> failure_;
    LoadDisplay display_;
    RunSource source_;
    std::optional<JobRun> job_;
    std::optional<StartFromRecord> fromRecord_;
    std::optional<RunJournal> journal_;  // made once loaded; then published to at every write
    RunPlace published_;                 // the place the writes publish, set at every tick
    std::size_t countedFile_ = 0;        // the file whose records recordsNow_ counts
    std::int32_t recordsNow_ = 0;        // how many records it has
    std::optional<RunSession> session_;
    std::optional<ProgressBar> progress_;
    std::optional<TerminalPrompt> terminal_;
    std::int64_t totalMs_ = 0;
    int interruptsTaken_ = 0;
    std::chrono::steady_clock::time_point started_;
};

}  // namespace steptrace::plot
