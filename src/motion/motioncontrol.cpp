// Motion control: timer set-up, tick handlers and failure handling.
#include "motion/motioncontrol.h"

#include <utility>

#include "motion/axisstep.h"
#include "motion/portaccess.h"
#include "port/datalines.h"
#include "port/portdevice.h"
#include "text/messages.h"

namespace steptrace {

namespace {

constexpr std::uint32_t kStatusPollInterval = 10;  // ms
constexpr std::uint32_t kAxisInterval = 1;         // ms, until a run sets the record's

bool canTick(const TickTimer& timer) {
    return timer.enabled() && timer.interval() != 0;
}

}  // namespace

MotionControl::MotionControl(Machine& machine, MotionTimers timers, PortAccess& port)
    : machine_(machine),
      timers_(timers),
      port_(port),
      sequencer_(machine, timers.xAxis, timers.yAxis),
      statusMonitor_(machine, port) {
    TickTimer& poll = timers_.statusPoll;
    poll.setInterval(kStatusPollInterval);
    poll.setOnTimer([this](TickTimer&) { statusPollTick(); });
    poll.setEnabled(true);

    TickTimer& x = timers_.xAxis;
    x.setEnabled(false);
    x.setInterval(kAxisInterval);
    x.setOnTimer([this](TickTimer&) { xAxisTick(); });

    TickTimer& y = timers_.yAxis;
    y.setEnabled(false);
    y.setInterval(kAxisInterval);
    y.setOnTimer([this](TickTimer&) { yAxisTick(); });
}

MotionControl::~MotionControl() {
    for (TickTimer* timer : {&timers_.statusPoll, &timers_.xAxis, &timers_.yAxis}) {
        timer->setEnabled(false);
        timer->setOnTimer({});
    }
}

void MotionControl::plot_diagram() {
    if (machine_.plot.table.end_position <= 0) {
        return;
    }
    // "stop" halts the status poll too; a new run needs the limit switches again. The poll
    // begins a full wait with the run, so that it reads the switches at the same points of
    // every run as it does in the twin, which starts the two together.
    timers_.statusPoll.setEnabled(true);
    timers_.statusPoll.restartWait();
    sequencer_.plot_diagram();
}

void MotionControl::stop() {
    timers_.statusPoll.setEnabled(false);
    sequencer_.halt(RunPhase::Stopped);
    port_.release();
}

void MotionControl::haltAxes() {
    sequencer_.halt(RunPhase::Idle);
    port_.release();
}

bool MotionControl::pause() {
    if (phase() != RunPhase::Running) return false;
    sequencer_.setPaused(true);
    return write(machine_.run.output_value | kPenLine);
}

bool MotionControl::resume() {
    if (phase() != RunPhase::Paused) return false;
    sequencer_.setPaused(false);
    return write(machine_.run.output_value);
}

bool MotionControl::restLines() {
    RunState& run = machine_.run;
    run.Xstep_level = 0;
    run.Ystep_level = 0;
    run.output_value = (run.output_value & ~(kXAxis.stepBit | kYAxis.stepBit)) | kPenLine;
    return write(run.output_value);
}

void MotionControl::forgetAxisWaits() {
    timers_.xAxis.restartWait();
    timers_.yAxis.restartWait();
}

void MotionControl::travel(std::vector<Record> records, std::int32_t Xphase, std::int32_t Yphase) {
    machine_.run.Xphase = Xphase;
    machine_.run.Yphase = Yphase;
    timers_.statusPoll.setEnabled(true);
    sequencer_.travel(std::move(records));
}

void MotionControl::startAt(Position position, const RunState& state) {
    RunState& run = machine_.run;
    run.Xphase = state.Xphase;
    run.Yphase = state.Yphase;
    run.Xstep_level = state.Xstep_level;
    run.Ystep_level = state.Ystep_level;
    run.clearRecordCounts();
    run.output_value = state.output_value;
    timers_.statusPoll.setEnabled(true);
    // The pen stays up until the record's first tick writes its own pen bits, as the
    // uninterrupted run does at a record end.
    if (!write(state.output_value | kPenLine)) return;
    sequencer_.startAt(position);
}

void MotionControl::statusPollTick() {
    if (!canTick(timers_.statusPoll)) {
        return;
    }
    try {
        statusMonitor_.poll();
    } catch (const PortLostError& error) {
        fail(lostAt(error));
    } catch (const PortError& error) {
        fail(error.what());
    }
}

void MotionControl::xAxisTick() {
    axisTick(kXAxis, timers_.xAxis);
}

void MotionControl::yAxisTick() {
    axisTick(kYAxis, timers_.yAxis);
}

void MotionControl::Next_cord() {
    sequencer_.Next_cord();
}

std::pair<bool, bool> MotionControl::keptAxisWaits() const {
    return {timers_.xAxis.waitKept(), timers_.yAxis.waitKept()};
}

bool MotionControl::axisTimersArmed() const {
    return canTick(timers_.xAxis) || canTick(timers_.yAxis);
}

void MotionControl::setOnFailure(std::function<void(const std::string&)> onFailure) {
    onFailure_ = std::move(onFailure);
}

void MotionControl::setOnStatus(std::function<void(std::int32_t)> onStatus) {
    statusMonitor_.setOnStatus(std::move(onStatus));
}

// A tick that reaches us after its timer was stopped writes nothing: after "stop" returns,
// no step goes out.
void MotionControl::axisTick(const Axis& axis, TickTimer& timer) {
    Record* record = sequencer_.current();
    if (!canTick(timer) || record == nullptr || paused()) {
        return;
    }
    try {
        if (stepAxis(axis, *record, machine_.run, machine_.settings, port_)) {
            sequencer_.endRecord(axis);
            // The last byte stays on the data lines; the port is free for other drivers.
            if (sequencer_.phase() == RunPhase::Done) port_.release();
        }
    } catch (const PortLostError& error) {
        fail(lostAt(error));
    } catch (const PortError& error) {
        fail(error.what());
    }
}

// The record at the cursor is the one whose tick failed: a continued plot starts there.
// Outside a run no record was going on.
std::string MotionControl::lostAt(const PortLostError& error) const {
    if (sequencer_.phase() != RunPhase::Running) return error.what();
    return messages::portFailedAtRecord(error.device(), machine_.plot.table.cursor.number(),
                                        error.error());
}

bool MotionControl::write(std::int32_t value) {
    try {
        port_.outPort(machine_.settings.port_base, static_cast<std::uint16_t>(value));
    } catch (const PortLostError& error) {
        fail(lostAt(error));
        return false;
    } catch (const PortError& error) {
        fail(error.what());
        return false;
    }
    return true;
}

// Everything stops before the report, so no tick runs into the same failure while the
// window shows it.
void MotionControl::fail(const std::string& message) {
    timers_.statusPoll.setEnabled(false);
    sequencer_.halt(RunPhase::Failed);
    port_.release();
    if (onFailure_) {
        onFailure_(message);
    }
}

}  // namespace steptrace
