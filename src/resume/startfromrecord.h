// A run started from any record: the pen-up travel to where the record starts, then the
// record and the rest of the plot exactly as the uninterrupted run writes them.
//
// The twin tells how the uninterrupted run stood when it armed each record (RecordStart).
// The travel lands the head there and leaves the step lines as the run had them; when it is
// done and the pen has settled, every timer gets the rest of the wait it had then, and the run
// state its phases, step levels and last byte. From there on every write is the uninterrupted
// run's, later by a constant.
#pragma once

#include <cstdint>
#include <optional>

#include "motion/motioncontrol.h"
#include "plotter/twinrun.h"
#include "resume/travelplan.h"
#include "timing/virtualclock.h"

namespace steptrace {

// The position of the `number`-th record of the plot (1 for the first).
Position recordPosition(std::int32_t number);
// Which record of the plot `position` holds (1 for the first): the journal's record in
// progress.
std::int32_t recordNumber(Position position);
// How many records the loaded plot has.
std::int32_t recordCount(const RecordTable& table);

// How the uninterrupted run stood at the start of the record at `position`: at the first
// record it executed from there on (empty records are passed over without a write), or, when
// it executed none, as it ended.
RecordStart recordStartAt(const TwinRun& twin, Position position);

class StartFromRecord {
public:
    // `clock` runs `timers`, which `motion` drives.
    StartFromRecord(VirtualClock& clock, MotionControl& motion, MotionTimers timers,
                    std::int32_t penSettleMs);

    // Plans the travel from the head at (headX, headY), in steps from the plot's origin, on a
    // port whose data register holds `dataNow`, to where `target` starts. Returns the plan
    // (its moves are the travel's records); nothing is written yet.
    const TravelPlan& plan(const RecordStart& target, std::int32_t headX, std::int32_t headY,
                           std::uint8_t dataNow);
    // Sets the planned travel going, or starts the record at once when there is none.
    void start();
    // To be called after every tick while travelling: when the travel is done, starts the
    // record. True once the record has been started.
    bool afterTick();
    bool started() const { return started_; }

private:
    void handOver();

    VirtualClock& clock_;
    MotionControl& motion_;
    MotionTimers timers_;
    std::int32_t penSettleMs_;
    RecordStart target_;
    TravelPlan plan_;
    bool travelling_ = false;
    bool started_ = false;
};

}  // namespace steptrace
