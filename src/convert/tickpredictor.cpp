// The twin's tick rules for one record, in closed form.
#include "convert/tickpredictor.h"

#include <algorithm>
#include <string>

#include "convert/converterror.h"
#include "plot/recordtable.h"
#include "plot/segmenttiming.h"
#include "text/intconv.h"
#include "text/messages.h"

namespace steptrace::convert {

namespace {

// The first tick of an axis in a record: the rest of a wait it was halted in (at once when
// that wait has already ended), or a full interval from the record's start.
std::int64_t firstTick_ms(const AxisClock& clock, std::int64_t now_ms, std::int32_t interval_ms) {
    return clock.waiting ? std::max(clock.waitEnd_ms, now_ms) : now_ms + interval_ms;
}

// Ticks at first, first + interval, ... made before `end_ms`, or up to and including it when
// the axis's timer runs first at a shared millisecond (X is made before Y).
std::int32_t ticksMadeBy(std::int64_t first_ms, std::int32_t interval_ms, std::int64_t end_ms,
                         bool runsFirstOnTie) {
    const std::int64_t span_ms = end_ms - first_ms;
    if (span_ms < 0 || (span_ms == 0 && !runsFirstOnTie)) return 0;
    if (runsFirstOnTie) return static_cast<std::int32_t>(span_ms / interval_ms + 1);
    return static_cast<std::int32_t>((span_ms + interval_ms - 1) / interval_ms);
}

std::int32_t togglePhase(std::int32_t phase, std::int32_t ticks) {
    return ticks % 2 == 0 ? phase : 1 - phase;
}

}  // namespace

std::int32_t stepsOfTicks(std::int32_t ticks, std::int32_t phase) {
    return phase == 1 ? (ticks + 1) / 2 : ticks / 2;
}

TickState nextFileStart(TickState end) {
    end.x.phase = 1;
    end.y.phase = 1;
    return end;
}

RecordTiming TickPredictor::timing(std::int32_t xTicks, std::int32_t yTicks) const {
    const auto key =
        static_cast<std::uint32_t>(xTicks) * 10000u + static_cast<std::uint32_t>(yTicks);
    if (const auto found = timings_.find(key); found != timings_.end()) return found->second;
    Record record;
    record.Xsteps = xTicks;
    record.Ysteps = yTicks;
    RecordTiming timing;
    try {
        computeSegmentTiming(record, speedFactor_);
        timing = {record.Xinterval, record.Yinterval, record.Xsteps, record.Ysteps, true};
    } catch (const ConversionError&) {
        timing.loadable = false;
    }
    timings_.emplace(key, timing);
    return timing;
}

bool TickPredictor::loadable(std::int32_t xTicks, std::int32_t yTicks) const {
    return timing(xTicks, yTicks).loadable;
}

RecordOutcome TickPredictor::predict(const TickState& before, const PlotRecord& record) const {
    const RecordTiming t = timing(record.xTicks, record.yTicks);
    if (!t.loadable) {
        throw ConvertInternalError(messages::converterInternalError(
            "a record of " + std::to_string(record.xTicks) + " and " +
            std::to_string(record.yTicks) + " ticks, which the loader refuses"));
    }
    const bool xActive = t.xTarget >= 1 && t.xInterval_ms >= 1;
    const bool yActive = t.yTarget >= 1 && t.yInterval_ms >= 1;
    const std::int64_t now_ms = before.now_ms;

    const std::int64_t xFirst_ms = firstTick_ms(before.x, now_ms, t.xInterval_ms);
    const std::int64_t yFirst_ms = firstTick_ms(before.y, now_ms, t.yInterval_ms);
    const std::int64_t xLast_ms = xFirst_ms + std::int64_t{t.xTarget - 1} * t.xInterval_ms;
    const std::int64_t yLast_ms = yFirst_ms + std::int64_t{t.yTarget - 1} * t.yInterval_ms;
    // On a shared millisecond X ticks first, so X ends the record.
    const bool xEnds = xActive && (!yActive || xLast_ms <= yLast_ms);
    const std::int64_t end_ms = xEnds ? xLast_ms : yLast_ms;

    RecordOutcome outcome;
    outcome.after = before;
    outcome.after.now_ms = end_ms;
    outcome.nearTie = end_ms == now_ms;

    // The axis that did not end the record: its ticks before the end, and the wait it is
    // left in.
    const auto follow = [&](const AxisClock& clock, std::int64_t first_ms, std::int32_t interval_ms,
                            bool runsFirstOnTie, std::int32_t& made, AxisClock& after) {
        made = ticksMadeBy(first_ms, interval_ms, end_ms, runsFirstOnTie);
        const std::int64_t next_ms = first_ms + std::int64_t{made} * interval_ms;
        const std::int64_t last_ms = next_ms - interval_ms;
        after = {togglePhase(clock.phase, made), true, next_ms};
        if (next_ms - end_ms <= kTieMargin_ms || (made >= 1 && end_ms - last_ms <= kTieMargin_ms)) {
            outcome.nearTie = true;
        }
    };
    if (xEnds) {
        outcome.xTicksMade = t.xTarget;
        outcome.after.x = {togglePhase(before.x.phase, t.xTarget), false, 0};
        if (yActive) {
            follow(before.y, yFirst_ms, t.yInterval_ms, false, outcome.yTicksMade, outcome.after.y);
        }
    } else {
        outcome.yTicksMade = t.yTarget;
        outcome.after.y = {togglePhase(before.y.phase, t.yTarget), false, 0};
        if (xActive) {
            follow(before.x, xFirst_ms, t.xInterval_ms, true, outcome.xTicksMade, outcome.after.x);
        }
    }
    outcome.after.head.x += record.xSign * stepsOfTicks(outcome.xTicksMade, before.x.phase);
    outcome.after.head.y += record.ySign * stepsOfTicks(outcome.yTicksMade, before.y.phase);
    return outcome;
}

}  // namespace steptrace::convert
