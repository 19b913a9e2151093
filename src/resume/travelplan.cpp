// Planning the pen-up travel to a record's start.
#include "resume/travelplan.h"

#include <cstdlib>

#include "port/datalines.h"

namespace steptrace {

namespace {

struct AxisLine {
    bool isX;
    bool high;               // the step line's level now
    std::int32_t* phase;     // the travel's starting phase for the axis, set once
    bool phaseSet = false;   // the axis ticks in the travel already
    std::int32_t nextPhase;  // the phase after the axis's ticks so far
};

// One move of `steps` (> 0) on `axis` that ends with its line raised. From a low line the
// phase starts at 1, so ticks 1, 3, ... raise it: 2n - 1 ticks make n steps. From a high line
// it starts at 0, so the first tick lowers it: 2n ticks make n steps. Either way the last
// tick raises the line, and the next tick would lower it.
Record move(AxisLine& axis, std::int32_t steps, bool negative) {
    const std::int32_t phase = axis.phaseSet ? axis.nextPhase : (axis.high ? 0 : 1);
    if (!axis.phaseSet) {
        *axis.phase = phase;
        axis.phaseSet = true;
    }
    const std::int32_t ticks = phase == 1 ? 2 * steps - 1 : 2 * steps;
    axis.nextPhase = 0;
    axis.high = true;
    Record record;
    record.pen_bits = kPenLine;
    if (axis.isX) {
        record.Xdir = negative ? 2 : 0;  // clockwise moves the head -X
        record.Xsteps = ticks;
        record.Xinterval = kTravelIntervalMs;
        record.Xperiod = kTravelIntervalMs;
    } else {
        record.Ydir = negative ? 0 : 8;  // clockwise moves the head +Y
        record.Ysteps = ticks;
        record.Yinterval = kTravelIntervalMs;
        record.Yperiod = kTravelIntervalMs;
    }
    return record;
}

}  // namespace

TravelPlan planTravel(std::int32_t dx, std::int32_t dy, std::uint8_t dataNow,
                      std::uint8_t dataAfter) {
    TravelPlan plan;
    AxisLine x{true, (dataNow & kXStepLine) != 0, &plan.Xphase, false, 1};
    AxisLine y{false, (dataNow & kYStepLine) != 0, &plan.Yphase, false, 1};
    // The axis whose line must end raised moves last: the other axis's writes would drop it.
    const bool yLast = (dataAfter & kYStepLine) != 0;
    AxisLine& first = yLast ? x : y;
    AxisLine& last = yLast ? y : x;
    const std::int32_t firstDistance = yLast ? dx : dy;
    const std::int32_t lastDistance = yLast ? dy : dx;
    const bool lastMustRise = (dataAfter & (yLast ? kYStepLine : kXStepLine)) != 0;

    // Moves end with their line raised; the other axis's line drops with the first write.
    if (firstDistance != 0) {
        plan.records.push_back(move(first, std::abs(firstDistance), firstDistance < 0));
        last.high = false;
    }
    if (lastDistance != 0) {
        plan.records.push_back(move(last, std::abs(lastDistance), lastDistance < 0));
    } else if (lastMustRise && !last.high) {
        plan.records.push_back(move(last, 1, false));
        plan.records.push_back(move(last, 1, true));
    }
    return plan;
}

}  // namespace steptrace
