// The rig that runs a plot on either clock and records its writes.
#include "twinrig.h"

#include <algorithm>
#include <utility>

#include "plot/plotloader.h"

namespace steptrace::test {

// Port writes are tied to the ticks that cause them through one TickContext shared by the rig's
// three timers. A tick fills it in before its handler runs, a RecordingPort reads it as the
// handler writes, and the tick then puts back what was there. Each timer also keeps its own
// account of when its current wait ends, by passing every call that could start a wait through
// change() or restartWait(), so a write can record how the other axis stood at that moment.
TaggedTimer::TaggedTimer(TickTimer& inner, AxisId axis, TickContext& context,
                         const std::function<double()>& now)
    : inner_(inner), axis_(axis), context_(context), now_(now) {}

void TaggedTimer::setEnabled(bool enabled) {
    change([&] { inner_.setEnabled(enabled); });
}

void TaggedTimer::setInterval(std::uint32_t milliseconds) {
    change([&] { inner_.setInterval(milliseconds); });
}

void TaggedTimer::setOnTimer(Handler handler) {
    change([&] {
        hasHandler_ = static_cast<bool>(handler);
        if (!handler) {
            inner_.setOnTimer({});
            return;
        }
        // The handler is given this wrapper as its sender, not the timer underneath, so changes it
        // makes through the sender are tracked too.
        inner_.setOnTimer([this, handler = std::move(handler)](TickTimer&) {
            const TickContext outer = context_;
            // The due time is the later of the wait's end and the last start. A wait ending at 50
            // ms on a timer stopped at 30 and started again at 70 gives 70; started again at 40,
            // it gives 50.
            context_ = {axis_, ticks_++, std::max(waitEnd_.value_or(0), startedMs_)};
            waitEnd_.reset();
            lastTickMs_ = now_();
            inHandler_ = true;
            handler(*this);
            inHandler_ = false;
            // The next wait begins now that the handler has returned.
            if (ticking()) waitEnd_ = now_() + inner_.interval();
            context_ = outer;
        });
    });
}

void TaggedTimer::restartWait() {
    const double restartedMs = now_();
    inner_.restartWait();
    // Inside the handler no end is set here: the wrapper in setOnTimer sets it once the handler
    // returns.
    if (inHandler_) return;
    waitEnd_.reset();
    if (!ticking()) return;
    startedMs_ = restartedMs;
    waitEnd_ = restartedMs + inner_.interval();
}

OtherAxis TaggedTimer::state() const {
    const bool waiting = ticking() && waitEnd_.has_value();
    // A tick already overdue counts as due now: a wait that ended at 50 ms, asked about at 52,
    // gives 52.
    return {waiting, waiting ? std::max(*waitEnd_, now_()) : 0, lastTickMs_};
}

// A start outside the timer's own handler with no wait in progress begins a full wait. The
// time is taken before the timer underneath is told, so that it is never later than the
// timer's own.
template <typename Apply>
void TaggedTimer::change(Apply apply) {
    const bool wasTicking = ticking();
    const double changedMs = now_();
    apply();
    // Only a change from not ticking to ticking counts as a start. A new interval on a ticking
    // timer leaves the recorded end of the current wait alone.
    if (wasTicking || !ticking()) return;
    startedMs_ = changedMs;
    if (!inHandler_ && !waitEnd_) waitEnd_ = startedMs_ + inner_.interval();
}

// Simulated ports whose writes are also recorded with the tick that made them.
class TwinRig::RecordingPorts : public PortDeviceFactory {
public:
    RecordingPorts(TwinRig& rig, SimulatedBus& bus) : rig_(rig), simulated_(bus) {}

    Opened open(std::uint16_t base) override {
        Opened opened = simulated_.open(base);
        opened.device = std::make_unique<RecordingPort>(rig_, std::move(opened.device));
        return opened;
    }

private:
    class RecordingPort : public PortDevice {
    public:
        RecordingPort(TwinRig& rig, std::unique_ptr<PortDevice> device)
            : rig_(rig), device_(std::move(device)) {}

        void outWord(std::uint16_t address, std::uint16_t value) override {
            device_->outWord(address, value);
            const TickContext& tick = rig_.context_;
            AxisWrite write{.time = rig_.now_(),
                            .axis = tick.axis,
                            .record = recordOrdinal(rig_.machine_.plot.table.cursor),
                            .value = value,
                            .tick = tick.tick,
                            .dueMs = tick.dueMs,
                            .other = {}};
            // The poll timer carries no axis, so writes made in its tick keep an empty `other`.
            if (tick.axis != AxisId::None) {
                write.other =
                    rig_.axisTimer(tick.axis == AxisId::X ? AxisId::Y : AxisId::X).state();
            }
            rig_.writes_.push_back(write);
            if (rig_.onWrite_) rig_.onWrite_(rig_.writes_.back());
        }
        std::uint8_t inByte(std::uint16_t address) override { return device_->inByte(address); }

    private:
        TwinRig& rig_;
        std::unique_ptr<PortDevice> device_;
    };

    TwinRig& rig_;
    SimulatedPortFactory simulated_;
};

TwinRig::TwinRig(TickTimer& poll, TickTimer& x, TickTimer& y, std::function<double()> now)
    : now_(std::move(now)),
      ports_(std::make_unique<RecordingPorts>(*this, bus_)),
      port_(machine_.run, *ports_),
      poll_(poll, AxisId::None, context_, now_),
      x_(x, AxisId::X, context_, now_),
      y_(y, AxisId::Y, context_, now_),
      motion_(machine_, {poll_, x_, y_}, port_) {
    machine_.settings.activationReset();
}

TwinRig::~TwinRig() = default;

void TwinRig::load(std::string_view plotText) {
    LoadDisplay display;
    // The axes halt before the table they step through is replaced.
    motion_.haltAxes();
    commitPlot(preparePlot(plotText, machine_.plot.table, machine_.settings.speed_factor),
               machine_.plot, display);
}

std::int32_t recordOrdinal(Position position) {
    // Rows and columns count from 1, the ordinal from 0: row 1, column 1 gives 0, and row 3,
    // column 2 gives 2 * kRecordCols + 1.
    return (position.row - 1) * Position::kRecordCols + (position.col - 1);
}

}  // namespace steptrace::test
