// A plot run as the program wires it, on any three tick timers, through a recording port: the
// same rig runs on the virtual clock and on the real threaded timers, so that the two runs can
// be compared write by write.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "motion/machine.h"
#include "motion/motioncontrol.h"
#include "motion/portaccess.h"
#include "port/simulatedport.h"
#include "timing/ticktimer.h"

namespace steptrace::test {

enum class AxisId { None, X, Y };

// The tick handler running now, if any.
struct TickContext {
    AxisId axis = AxisId::None;
    std::size_t tick = 0;  // which tick of its timer (from 0)
    double dueMs = 0;      // when the tick-timer contract has it due
};

// The other axis's timer at the moment of a write, for choosing plots whose order cannot change.
struct OtherAxis {
    bool waiting = false;   // ticking, with a wait in progress
    double dueMs = 0;       // when that wait ends (valid while waiting)
    double lastTickMs = 0;  // when it last ticked (-1: never)
};

// One port write of a run.
struct AxisWrite {
    double time;          // ms since "Start plotter" was first pressed
    AxisId axis;          // the axis whose tick made it
    std::int32_t record;  // ordinal of the record at the cursor (0 for (1, 1))
    std::uint16_t value;  // the word written to the data register
    std::size_t tick;     // which tick of its axis made it (from 0)
    double dueMs;         // when that tick was due: its wait's end, or its restart if later
    OtherAxis other;
};

// A timer that passes everything to the timer underneath and follows its wait as the
// tick-timer contract defines it, to tell when each tick is due: a wait ends one interval
// after it began (at a start, or when the timer's own handler returned); a halt keeps that
// end, and a restart after the end makes the tick due at the restart.
class TaggedTimer : public TickTimer {
public:
    TaggedTimer(TickTimer& inner, AxisId axis, TickContext& context,
                const std::function<double()>& now);

    void setEnabled(bool enabled) override;
    bool enabled() const override { return inner_.enabled(); }
    void setInterval(std::uint32_t milliseconds) override;
    std::uint32_t interval() const override { return inner_.interval(); }
    void setOnTimer(Handler handler) override;
    void setOnError(ErrorHandler handler) override { inner_.setOnError(std::move(handler)); }
    void restartWait() override;
    bool waitKept() const override { return inner_.waitKept(); }

    OtherAxis state() const;

private:
    bool ticking() const { return inner_.enabled() && inner_.interval() != 0 && hasHandler_; }
    template <typename Apply>
    void change(Apply apply);

    TickTimer& inner_;
    AxisId axis_;
    TickContext& context_;
    const std::function<double()>& now_;
    bool hasHandler_ = false;
    std::size_t ticks_ = 0;
    bool inHandler_ = false;
    std::optional<double> waitEnd_;  // ms; none while no wait is in progress
    double startedMs_ = 0;           // when the timer last went from halted to ticking
    double lastTickMs_ = -1;
};

// The machine on three timers (status poll, X, Y, as the program makes them) and a simulated
// plotter whose every write is recorded with the tick that made it.
class TwinRig {
public:
    // `now` gives the time in ms since the rig was made.
    TwinRig(TickTimer& poll, TickTimer& x, TickTimer& y, std::function<double()> now);
    ~TwinRig();

    // Loads `plotText` as "Load file" would, at the default speed.
    void load(std::string_view plotText);
    // "Start plotter".
    void start() { motion_.plot_diagram(); }
    // "stop", pressed in the tick under way.
    void stop() { motion_.stop(); }

    RunPhase phase() const { return motion_.phase(); }
    Position cursor() const { return machine_.plot.table.cursor; }
    const std::vector<AxisWrite>& writes() const { return writes_; }
    // Called after every write, with the write; may press "stop".
    void setOnWrite(std::function<void(const AxisWrite&)> onWrite) {
        onWrite_ = std::move(onWrite);
    }

private:
    class RecordingPorts;

    const TaggedTimer& axisTimer(AxisId axis) const { return axis == AxisId::X ? x_ : y_; }

    std::function<double()> now_;
    TickContext context_;
    std::vector<AxisWrite> writes_;
    std::function<void(const AxisWrite&)> onWrite_;
    Machine machine_;
    SimulatedBus bus_;
    std::unique_ptr<RecordingPorts> ports_;
    PortAccess port_;
    TaggedTimer poll_;
    TaggedTimer x_;
    TaggedTimer y_;
    MotionControl motion_;
};

// The ordinal of the record at `position` (0 for (1, 1)).
std::int32_t recordOrdinal(Position position);

}  // namespace steptrace::test
