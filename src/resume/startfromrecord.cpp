// Starting a run from a record: travel, settle, hand over.
#include "resume/startfromrecord.h"

namespace steptrace {

namespace {

Position positionOfIndex(std::int32_t index) {
    return Position{index / Position::kCols + 1, index % Position::kCols + 1};
}

}  // namespace

Position recordPosition(std::int32_t number) {
    Position position{1, 1};
    for (std::int32_t i = 1; i < number; ++i) position.advance();
    return position;
}

std::int32_t recordNumber(Position position) {
    return (position.row - 1) * Position::kRecordCols + position.col;
}

std::int32_t recordCount(const RecordTable& table) {
    std::int32_t count = 0;
    for (Position position{1, 1}; position.index() < table.end_position; position.advance()) {
        ++count;
    }
    return count;
}

RecordStart recordStartAt(const TwinRun& twin, Position position) {
    for (const RecordStart& start : twin.starts) {
        if (start.position >= position.index()) return start;
    }
    const PlotterGeometry& origin = twin.plotter.geometry();
    RecordStart end;
    end.position = position.index();
    end.startMs = twin.endMs;
    end.x = twin.plotter.x() - origin.startX;
    end.y = twin.plotter.y() - origin.startY;
    end.run.output_value = twin.plotter.dataRegister();
    return end;
}

StartFromRecord::StartFromRecord(VirtualClock& clock, MotionControl& motion, MotionTimers timers,
                                 std::int32_t penSettleMs)
    : clock_(clock), motion_(motion), timers_(timers), penSettleMs_(penSettleMs) {}

const TravelPlan& StartFromRecord::plan(const RecordStart& target, std::int32_t headX,
                                        std::int32_t headY, std::uint8_t dataNow) {
    target_ = target;
    plan_ = planTravel(target.x - headX, target.y - headY, dataNow,
                       static_cast<std::uint8_t>(target.run.output_value));
    started_ = false;
    return plan_;
}

void StartFromRecord::start() {
    if (plan_.records.empty()) {
        handOver();
    } else {
        travelling_ = true;
        motion_.travel(plan_.records, plan_.Xphase, plan_.Yphase);
    }
}

bool StartFromRecord::afterTick() {
    if (travelling_ && motion_.phase() == RunPhase::Done) {
        travelling_ = false;
        handOver();
    }
    return started_;
}

// Every timer's wait ends where the uninterrupted run had it, counted from the record's start,
// which here is when the pen has settled after the travel.
void StartFromRecord::handOver() {
    const std::int64_t recordStart = clock_.now() + penSettleMs_;
    const auto place = [&](TickTimer& timer, const std::optional<std::int64_t>& wait) {
        clock_.setWaitEnd(timer, wait ? std::optional(recordStart + *wait) : std::nullopt);
    };
    // The poll ticks on through the travel; it only takes its place in the run's rhythm.
    if (target_.pollWait) place(timers_.statusPoll, target_.pollWait);
    place(timers_.xAxis, target_.xWait);
    place(timers_.yAxis, target_.yWait);
    started_ = true;
    const std::int32_t index = target_.position;
    motion_.startAt(positionOfIndex(index), target_.run);
}

}  // namespace steptrace
