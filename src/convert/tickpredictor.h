// Where the head stands after a record, and when: the twin's rules for one record at a time.
//
// A run moves each axis by toggling its step line once per tick; a step is a rising edge, so
// an axis makes a step on every other tick, and which ticks those are depends on the phase
// the earlier records left behind. The record ends at the first tick that reaches an axis's
// count; the other axis keeps the end of the wait it was in and finishes it in the next
// record, while the axis that ended begins a full wait. The predictor follows exactly that,
// in O(1) per record, so the planner can try many counts for each record it writes.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "convert/geometry.h"
#include "convert/plotrecord.h"

namespace steptrace::convert {

// How close (ms) two ticks of different axes may come at a record's end before their order
// is left to chance: a real timer cannot keep a tie that close.
inline constexpr std::int64_t kTieMargin_ms = 2;

struct AxisClock {
    std::int32_t phase = 1;  // 1: the next tick raises the step line and makes a step
    bool waiting = false;    // a wait is in progress and ends at waitEnd_ms
    std::int64_t waitEnd_ms = 0;
};

// The run as it stands between two records.
struct TickState {
    AxisClock x, y;
    std::int64_t now_ms = 0;  // when the last record ended (0: the run's start)
    StepPoint head;           // steps from the start
};

// The run as the next file of a job starts from `end`, where the file before it ended: the
// step lines brought to rest and both phases raised by the start, so the first tick of each
// axis steps; the head where it was, and each axis in the wait it was halted in (a halted wait
// ends where it would have, so the next file's first tick of that axis comes then).
TickState nextFileStart(TickState end);

struct RecordOutcome {
    TickState after;
    std::int32_t xTicksMade = 0;
    std::int32_t yTicksMade = 0;
    // The record's end depends on the order of two ticks of different axes due within
    // kTieMargin_ms of each other, or it ends at the very millisecond it began.
    bool nearTie = false;
};

// The intervals and tick targets that segment timing gives a record's counts.
struct RecordTiming {
    std::int32_t xInterval_ms = 0;
    std::int32_t yInterval_ms = 0;
    std::int32_t xTarget = 0;  // ticks that end the record, with the slower axis's extra tick
    std::int32_t yTarget = 0;
    bool loadable = true;  // false: a period too long for its text, which the loader refuses
};

class TickPredictor {
public:
    explicit TickPredictor(double speedFactor) : speedFactor_(speedFactor) {}

    RecordTiming timing(std::int32_t xTicks, std::int32_t yTicks) const;
    // Whether the loader takes a record of these counts: segment timing refuses a period of
    // six whole digits (a diagonal record whose counts differ by a factor of thousands).
    bool loadable(std::int32_t xTicks, std::int32_t yTicks) const;
    // The run after `record`, from `before`. The record must tick at least one axis and be
    // loadable.
    RecordOutcome predict(const TickState& before, const PlotRecord& record) const;

private:
    double speedFactor_;
    // Segment timing formats text; the planner asks for the same counts again and again.
    mutable std::unordered_map<std::uint32_t, RecordTiming> timings_;
};

// Steps made by `ticks` ticks from `phase`: every tick made while the phase is 1 is a step.
std::int32_t stepsOfTicks(std::int32_t ticks, std::int32_t phase);

}  // namespace steptrace::convert
