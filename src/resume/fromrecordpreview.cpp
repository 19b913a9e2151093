// The run from a record on a virtual clock, for the preview of its travel and time.
#include "resume/fromrecordpreview.h"

#include <memory>
#include <utility>

#include "motion/motioncontrol.h"
#include "motion/portaccess.h"
#include "plotter/twinrun.h"
#include "port/simulatedport.h"
#include "resume/startfromrecord.h"
#include "timing/virtualclock.h"

namespace steptrace {

// Works in two passes. The twin run from the plot's origin gives the path, the record times and
// the place where the record starts; then a second copy of the machine makes the travel and the
// remaining run on a simulated bus and a virtual clock. The request itself is left unchanged.
FromRecordPreview previewFromRecord(const FromRecordRequest& request) {
    const auto& [loaded, fromOrigin, number, headX, headY, dataNow] = request;
    TwinRun full = runTwin(loaded, fromOrigin);
    // Taken while `full` is still whole: its path and records are moved into the preview further
    // down.
    const RecordStart target = recordStartAt(full, recordPosition(number));
    Machine machine = loaded;
    // The copied machine may carry a run's state. It is cleared before the port and the motion are
    // built on it, and only the data register's present value is put back.
    machine.run = RunState{};
    machine.run.output_value = dataNow;
    VirtualClock clock;
    // Made in the program's order: ticks due at the same millisecond go poll, X, Y.
    const std::unique_ptr<TickTimer> poll = clock.createTimer();
    const std::unique_ptr<TickTimer> xAxis = clock.createTimer();
    const std::unique_ptr<TickTimer> yAxis = clock.createTimer();
    SimulatedBus bus;
    SimulatedPortFactory ports(bus);
    PortAccess port(machine.run, ports);
    MotionControl motion(machine, {*poll, *xAxis, *yAxis}, port);
    StartFromRecord fromRecord(clock, motion, {*poll, *xAxis, *yAxis},
                               machine.settings.pen_settle_ms);
    const TravelPlan& plan = fromRecord.plan(target, headX, headY, dataNow);
    FromRecordPreview preview;
    preview.record = number;
    preview.originX = fromOrigin.startX;
    preview.originY = fromOrigin.startY;
    preview.fromX = headX;
    preview.fromY = headY;
    preview.toX = target.x;
    preview.toY = target.y;
    preview.travelMoves = static_cast<std::int32_t>(plan.records.size());
    preview.path = std::move(full.path);
    preview.recordStartMs = target.startMs;
    preview.records = std::move(full.records);
    fromRecord.start();
    // The phase counts only once started() is true, so a phase other than Running before that does
    // not end the loop. It also ends when the clock has no further step to make.
    while (!(fromRecord.started() && motion.phase() != RunPhase::Running) && clock.step()) {
        fromRecord.afterTick();
    }
    // The clock belongs to this call and is stepped only by the loop above, so its reading covers
    // travel, settling and records together.
    preview.durationMs = clock.now();
    return preview;
}

}  // namespace steptrace
