// The stress tests' rig.
#include "stressrig.h"

#include <malloc.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <cstdlib>
#include <utility>

namespace steptrace::stress {

namespace {

constexpr std::uint8_t kNoLimitSwitch = 127;
constexpr int kModalPollMs = 10;

// Marks a timer's handler as running for as long as it runs, however it ends.
class RunningHandler {
public:
    RunningHandler(HandlerWatch& watch, TimerId id) : watch_(watch), outer_(watch.running) {
        if (watch.running || watch.actionRunning) ++watch.overlaps;
        const std::thread::id self = std::this_thread::get_id();
        if (self == watch.guiThread) ++watch.onGuiThread;
        if (!watch.handlerThread) watch.handlerThread = self;
        if (self != *watch.handlerThread) ++watch.offHandlerThread;
        ++watch.ticks[id];
        watch.running = id;
    }
    RunningHandler(const RunningHandler&) = delete;
    RunningHandler& operator=(const RunningHandler&) = delete;
    ~RunningHandler() { watch_.running = outer_; }

private:
    HandlerWatch& watch_;
    std::optional<TimerId> outer_;
};

class RecordingPort : public PortDevice {
public:
    RecordingPort(PortLog& log, std::optional<std::int64_t> failAfter,
                  std::shared_ptr<std::int64_t> attemptsAfterFailure)
        : log_(log),
          failAfter_(failAfter),
          attemptsAfterFailure_(std::move(attemptsAfterFailure)) {}

    void outWord(std::uint16_t, std::uint16_t) override {
        failIfPulled();
        ++written_;
        ++log_.writes;
        if (log_.stopped) ++log_.writesAfterStop;
        const std::optional<TimerId> axis = log_.watch.running;
        const Position cursor = log_.table.cursor;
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

WatchedTimer::WatchedTimer(std::unique_ptr<TickTimer> timer, HandlerWatch& watch, TimerId id)
    : timer_(std::move(timer)), watch_(watch), id_(id) {}

void WatchedTimer::setOnTimer(Handler handler) {
    if (!handler) {
        timer_->setOnTimer({});
        return;
    }
    timer_->setOnTimer([this, handler = std::move(handler)](TickTimer&) {
        const RunningHandler running(watch_, id_);
        handler(*this);
    });
}

void WatchedGate::exclusive(const std::function<void()>& action) {
    gate_.exclusive([&] {
        if (watch_.running || watch_.actionRunning) ++watch_.overlaps;
        ++watch_.actions;
        watch_.actionRunning = true;
        // Cleared however the action ends: the window's error boundary may catch its throw.
        try {
            action();
        } catch (...) {
            watch_.actionRunning = false;
            throw;
        }
        watch_.actionRunning = false;
    });
}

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
        failing_.reset();
    }
    return {std::make_unique<RecordingPort>(log_, failAfter, attemptsAfterFailure_),
            "recording port",
            {}};
}

ScheduledWindow::ScheduledWindow(Machine& machine, HandlerWatch& watch, PortDeviceFactory& ports)
    : gate_(schedule_.schedule(), watch) {
    ui::FormTimers formTimers = schedule_.formTimers();
    ui::FormTimers watched{
        std::make_unique<WatchedTimer>(std::move(formTimers.ThreadedTimer3), watch, kStatusPoll),
        std::make_unique<WatchedTimer>(std::move(formTimers.ThreadedTimer5), watch, kXAxis),
        std::make_unique<WatchedTimer>(std::move(formTimers.ThreadedTimer6), watch, kYAxis),
        &gate_};
    timers_ = {watched.ThreadedTimer3.get(), watched.ThreadedTimer5.get(),
               watched.ThreadedTimer6.get()};
    form_ = std::make_unique<ui::TForm1>(machine, std::move(watched), ports);
    schedule_.start();
}

ScheduledWindow::~ScheduledWindow() {
    schedule_.schedule().shutDown();
}

bool ScheduledWindow::enabled(TimerId id) {
    bool on = false;
    exclusive([&] { on = timers_[id]->enabled(); });
    return on;
}

std::int32_t recordOrdinal(Position position) {
    return (position.row - 1) * Position::kRecordCols + (position.col - 1);
}

std::int64_t heapInUseKilobytes() {
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<std::int64_t>((heap.uordblks + heap.hblkhd) / 1024);
}

void closeModalSoon(int afterMs, std::function<void(const QString& text)> closed) {
    QTimer::singleShot(afterMs, [closed = std::move(closed)]() mutable {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            closeModalSoon(kModalPollMs, std::move(closed));
            return;
        }
        const auto* box = qobject_cast<QMessageBox*>(dialog);
        if (closed) closed(box != nullptr ? box->text() : QString());
        dialog->reject();
    });
}

double stressSeconds() {
    const char* seconds = std::getenv("STEPTRACE_STRESS_SECONDS");
    return seconds != nullptr ? std::atof(seconds) : 12.0;
}

}  // namespace steptrace::stress
