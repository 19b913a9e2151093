// The stress tests' rig: the window on the real-time schedule the program runs on, its tick
// handlers and its exclusive actions watched for overlaps, and port devices that count every
// write by axis and record.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "motion/machine.h"
#include "port/portdevice.h"
#include "timing/handlergate.h"
#include "timing/ticktimer.h"
#include "ui/mainwindow/tform1.h"
#include "ui/scheduledform.h"

namespace steptrace::stress {

// The window's timers, in the order the window takes them.
enum TimerId { kStatusPoll = 0, kXAxis = 1, kYAxis = 2, kTimerCount = 3 };

// What the tick handlers of the three timers and the window's exclusive actions did: they must
// run one at a time, the handlers on one thread that is not the GUI thread. Touched only by
// handlers and exclusive actions, so the schedule's lock guards it; tests read it inside
// `ScheduledWindow::exclusive`.
struct HandlerWatch {
    std::thread::id guiThread = std::this_thread::get_id();
    std::optional<std::thread::id> handlerThread;  // where the first handler ran
    std::optional<TimerId> running;                // the timer whose handler runs now
    bool actionRunning = false;                    // an exclusive action runs now
    std::int64_t overlaps = 0;          // handlers or actions started while another was running
    std::int64_t onGuiThread = 0;       // handlers run on the GUI thread
    std::int64_t offHandlerThread = 0;  // handlers run on a thread other than the first's
    std::int64_t actions = 0;           // exclusive actions run
    std::array<std::int64_t, kTimerCount> ticks{};  // handler calls per timer
};

// A schedule's timer whose handler reports to the watch around each call.
class WatchedTimer : public TickTimer {
public:
    WatchedTimer(std::unique_ptr<TickTimer> timer, HandlerWatch& watch, TimerId id);

    void setEnabled(bool enabled) override { timer_->setEnabled(enabled); }
    bool enabled() const override { return timer_->enabled(); }
    void setInterval(std::uint32_t milliseconds) override { timer_->setInterval(milliseconds); }
    std::uint32_t interval() const override { return timer_->interval(); }
    void setOnTimer(Handler handler) override;
    void setOnError(ErrorHandler handler) override { timer_->setOnError(std::move(handler)); }
    void restartWait() override { timer_->restartWait(); }
    bool waitKept() const override { return timer_->waitKept(); }

private:
    std::unique_ptr<TickTimer> timer_;
    HandlerWatch& watch_;
    TimerId id_;
};

// The schedule's gate, reporting each exclusive action to the watch.
class WatchedGate : public HandlerGate {
public:
    WatchedGate(HandlerGate& gate, HandlerWatch& watch) : gate_(gate), watch_(watch) {}
    void exclusive(const std::function<void()>& action) override;

private:
    HandlerGate& gate_;
    HandlerWatch& watch_;
};

// Every port write, counted by the axis whose tick made it and the record at the cursor.
// Written by handlers and exclusive actions; read by tests inside `ScheduledWindow::exclusive`.
struct PortLog {
    explicit PortLog(const HandlerWatch& watch, const RecordTable& table);

    const HandlerWatch& watch;
    const RecordTable& table;
    // Writes per record (in record order), by the X and the Y axis; sized once for the table.
    std::vector<std::array<std::int32_t, 2>> perRecord;
    std::int64_t writes = 0;
    std::int64_t writesOutsideAxisTicks = 0;
    std::int64_t reads = 0;
    bool stopped = false;  // set once "stop" has returned
    std::int64_t writesAfterStop = 0;
};

// Port devices on the log, reading 127 (no limit switch). A device can be made to fail: from
// its (writes + 1)-th write on, every write throws PortError("cable pulled"); reads go on.
class RecordingPorts : public PortDeviceFactory {
public:
    explicit RecordingPorts(PortLog& log);
    // The device next opened for `base` fails after `writes` good writes.
    void failAt(std::uint16_t base, std::int64_t writes);
    Opened open(std::uint16_t base) override;
    // Writes attempted on failing devices after their first failure.
    std::int64_t attemptsAfterFailure() const { return *attemptsAfterFailure_; }

private:
    PortLog& log_;
    std::optional<std::pair<std::uint16_t, std::int64_t>> failing_;
    std::shared_ptr<std::int64_t> attemptsAfterFailure_ = std::make_shared<std::int64_t>(0);
};

// The window over `machine` on three watched timers of a real-time schedule, as the program
// wires it; its timeline runs from the start. The schedule is shut down before the window goes.
class ScheduledWindow {
public:
    ScheduledWindow(Machine& machine, HandlerWatch& watch, PortDeviceFactory& ports);
    ~ScheduledWindow();
    ScheduledWindow(const ScheduledWindow&) = delete;
    ScheduledWindow& operator=(const ScheduledWindow&) = delete;

    ui::TForm1& form() { return *form_; }
    // Runs `action` while no handler runs, as the window's commands do (unwatched): how a test
    // reads what the handlers change.
    void exclusive(const std::function<void()>& action) { schedule_.schedule().exclusive(action); }
    // Whether a timer is enabled, read while no handler runs.
    bool enabled(TimerId id);
    TimingReport report() { return schedule_.schedule().report(); }

private:
    ui::test::ProgramSchedule schedule_;
    WatchedGate gate_;
    std::array<TickTimer*, kTimerCount> timers_{};
    std::unique_ptr<ui::TForm1> form_;
};

// The ordinal of the record at `position` (0 for (1, 1)).
std::int32_t recordOrdinal(Position position);

// The memory the process holds from malloc (all arenas, mapped blocks too) in kB: what it
// keeps, without the pages the allocator has freed but not yet given back.
std::int64_t heapInUseKilobytes();

// Closes the next modal dialog or message box once it is shown (after `afterMs`), as an
// operator pressing Cancel or OK; `closed` receives the box's text (empty for other dialogs).
void closeModalSoon(int afterMs, std::function<void(const QString& text)> closed = {});

// How long the stress run lasts: STEPTRACE_STRESS_SECONDS, 12 s when unset.
double stressSeconds();

}  // namespace steptrace::stress
