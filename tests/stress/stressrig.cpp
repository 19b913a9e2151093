// The stress tests' rig.
#include "stressrig.h"

#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <utility>

namespace steptrace::stress {

namespace {

constexpr std::uint8_t kNoLimitSwitch = 127;
// How long closeModalSoon waits before it looks again when no modal dialog is up yet.
constexpr int kModalPollMs = 10;

// Marks a timer's handler as running for as long as it runs, however it ends.
class RunningHandler {
public:
    // The initializer list saves the previous running value before the body overwrites it.
    RunningHandler(HandlerWatch& watch, TimerId id) : watch_(watch), outer_(watch.running) {
        // This tests whether the optional holds a value, not the value itself, so a running status
        // poll, whose id is 0, counts as an overlap too.
        if (watch.running) ++watch.overlaps;
        if (std::this_thread::get_id() != watch.guiThread) ++watch.offGuiThread;
        ++watch.ticks[id];
        watch.running = id;
    }
    RunningHandler(const RunningHandler&) = delete;
    RunningHandler& operator=(const RunningHandler&) = delete;
    // Puts back the outer handler instead of clearing the field, so that after an overlap the
    // outer handler's later port writes are still credited to its axis.
    ~RunningHandler() { watch_.running = outer_; }

private:
    HandlerWatch& watch_;
    std::optional<TimerId> outer_;
};

class RecordingPort : public PortDevice {
public:
    // An empty failAfter gives a device that never fails. The counter is shared with the factory,
    // which can read it whatever becomes of the device.
    RecordingPort(PortLog& log, std::optional<std::int64_t> failAfter,
                  std::shared_ptr<std::int64_t> attemptsAfterFailure)
        : log_(log),
          failAfter_(failAfter),
          attemptsAfterFailure_(std::move(attemptsAfterFailure)) {}

    void outWord(std::uint16_t, std::uint16_t) override {
        // Comes before the counting, so a write that throws appears in neither written_ nor the
        // log: with failAfter 30, log.writes gains exactly 30 from this device.
        failIfPulled();
        ++written_;
        ++log_.writes;
        if (log_.stopped) ++log_.writesAfterStop;
        const std::optional<TimerId> axis = log_.watch.running;
        const Position cursor = log_.table.cursor;
        // A write made while no handler runs has an empty axis, which differs from both ids and
        // ends here. The cursor check keeps the index into perRecord within the table.
        if ((axis != kXAxis && axis != kYAxis) || !cursor.holdsRecord()) {
            ++log_.writesOutsideAxisTicks;
            return;
        }
        ++log_.perRecord[static_cast<std::size_t>(recordOrdinal(cursor))][*axis == kXAxis ? 0 : 1];
    }

    std::uint8_t inByte(std::uint16_t) override {
        ++log_.reads;
        return kNoLimitSwitch;
    }

private:
    void failIfPulled() {
        if (!failAfter_ || written_ < *failAfter_) return;
        // The first failing write only sets pulled_; the ones after it are counted. With failAfter
        // 30, write 31 throws uncounted and write 32 makes the count 1. Since written_ no longer
        // advances, the failure is permanent.
        if (pulled_) ++*attemptsAfterFailure_;
        pulled_ = true;
        throw PortError("cable pulled");
    }

    PortLog& log_;
    std::optional<std::int64_t> failAfter_;
    std::shared_ptr<std::int64_t> attemptsAfterFailure_;
    std::int64_t written_ = 0;
    bool pulled_ = false;
};

}  // namespace

// The axis workers wait at the highest priority where that is permitted, so that the ticks keep
// their intervals.
WatchedTimer::WatchedTimer(HandlerWatch& watch, TimerId id) : watch_(watch), id_(id) {
    if (id != kStatusPoll) timer_.setThreadPriority(ThreadedTimer::ThreadPriority::Highest);
}

void WatchedTimer::setOnTimer(Handler handler) {
    // An empty handler is passed on as empty; wrapped in the lambda below, it would look like a
    // set handler and fail when called.
    if (!handler) {
        timer_.setOnTimer({});
        return;
    }
    // The handler is given this wrapper, not the inner timer. The lambda keeps a pointer to the
    // wrapper, which must therefore stay in place while the handler is set.
    timer_.setOnTimer([this, handler = std::move(handler)](TickTimer&) {
        const RunningHandler running(watch_, id_);
        handler(*this);
    });
}

// Keeps references, so the watch and the table must outlive the log. Every perRecord entry starts
// at zero.
PortLog::PortLog(const HandlerWatch& watch, const RecordTable& table)
    : watch(watch), table(table), perRecord(Position::kCapacity) {}

RecordingPorts::RecordingPorts(PortLog& log) : log_(log) {}

void RecordingPorts::failAt(std::uint16_t base, std::int64_t writes) {
    failing_ = {base, writes};
}

PortDeviceFactory::Opened RecordingPorts::open(std::uint16_t base) {
    std::optional<std::int64_t> failAfter;
    if (failing_ && failing_->first == base) {
        failAfter = failing_->second;
        // One failAt call arms one device: a later open of the same base gets a device that does
        // not fail.
        failing_.reset();
    }
    return {std::make_unique<RecordingPort>(log_, failAfter, attemptsAfterFailure_),
            "recording port",
            {}};
}

std::unique_ptr<ui::TForm1> makeWindow(Machine& machine, HandlerWatch& watch,
                                       PortDeviceFactory& ports,
                                       std::array<TickTimer*, kTimerCount>& timers) {
    ui::FormTimers formTimers{std::make_unique<WatchedTimer>(watch, kStatusPoll),
                              std::make_unique<WatchedTimer>(watch, kXAxis),
                              std::make_unique<WatchedTimer>(watch, kYAxis)};
    // Taken before formTimers is moved from, which would leave its pointers null. The order
    // matches TimerId, so the array can be indexed by it.
    timers = {formTimers.ThreadedTimer3.get(), formTimers.ThreadedTimer5.get(),
              formTimers.ThreadedTimer6.get()};
    return std::make_unique<ui::TForm1>(machine, std::move(formTimers), ports);
}

// Rows and columns count from 1: row 3, column 2 gives 2 * kRecordCols + 1.
std::int32_t recordOrdinal(Position position) {
    return (position.row - 1) * Position::kRecordCols + (position.col - 1);
}

std::int64_t residentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t sizePages = 0;
    std::int64_t residentPages = 0;
    statm >> sizePages >> residentPages;
    return residentPages * (sysconf(_SC_PAGESIZE) / 1024);
}

// Call this before opening the dialog: the single shot then fires inside the dialog's own event
// loop, while the opening call is still blocked.
void closeModalSoon(int afterMs, std::function<void(const QString& text)> closed) {
    QTimer::singleShot(afterMs, [closed = std::move(closed)]() mutable {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Also taken when the active modal widget is not a QDialog. The wait has no limit: it goes
        // on until a dialog appears.
        if (dialog == nullptr) {
            closeModalSoon(kModalPollMs, std::move(closed));
            return;
        }
        const auto* box = qobject_cast<QMessageBox*>(dialog);
        // The text is read and reported while the box is still open, because rejecting it lets the
        // code that opened it go on.
        if (closed) closed(box != nullptr ? box->text() : QString());
        dialog->reject();
    });
}

double stressSeconds() {
    const char* seconds = std::getenv("STEPTRACE_STRESS_SECONDS");
    return seconds != nullptr ? std::atof(seconds) : 20.0;
}

}  // namespace steptrace::stress
