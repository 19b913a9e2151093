// The window's run, paused, resumed, started from a record and kept in the journal.
#include "resume/resumablerun.h"

#include <utility>

#include "plotter/twinrun.h"

namespace steptrace {

// Follows one loaded plot through running, pausing and starting again at a chosen record, with the
// head given as an offset from the plot's origin. loaded() sets which run a position belongs to,
// started() or placeOrigin() fixes the origin, and head() subtracts it from the commanded
// position. After a tick the timeline calls back into afterTick(), which moves a start from a
// record along and publishes the position. snapshot() gives the same position for the text
// journal, and kept() decides for both whether there is a run to record.
ResumableRun::ResumableRun(Machine& machine, MotionControl& motion, MotionTimers timers,
                           RunTimeline& timeline, const PlotterModel& commanded, LiveJournal* live)
    : machine_(machine),
      motion_(motion),
      timers_(timers),
      timeline_(timeline),
      commanded_(commanded),
      live_(live) {
    timeline_.setAfterTick([this] { afterTick(); });
}

void ResumableRun::loaded(std::string plotFile, std::string sha256) {
    plotFile_ = std::move(plotFile);
    sha256_ = std::move(sha256);
    // records() reads the machine's table, so the plot must already be in the machine here.
    liveRun_ = {LiveRun::keyOf(sha256_), records()};
    fromRecord_.reset();
    interruptedAt_ = 1;
}

void ResumableRun::started() {
    fromRecord_.reset();
    originX_ = commanded_.x();
    originY_ = commanded_.y();
    originKnown_ = true;
    publishLive();
}

bool ResumableRun::pause() {
    if (!timeline_.pause(motion_)) return false;
    interruptedAt_ = recordInProgress();
    return true;
}

bool ResumableRun::resume() {
    return timeline_.resume(motion_, machine_.settings.pen_settle_ms);
}

void ResumableRun::endPause() {
    if (!motion_.paused()) return;
    // Noted before the hold is released, for proposedRecord() to return once the phase is no
    // longer a halted one.
    interruptedAt_ = recordInProgress();
    timeline_.releaseHold();
}

std::int32_t ResumableRun::records() const {
    return recordCount(machine_.plot.table);
}

std::int32_t ResumableRun::proposedRecord() const {
    const RunPhase phase = motion_.phase();
    // In these phases the record is read as it stands; in the others the one noted at the last
    // pause counts, or 1 after loading.
    if (phase == RunPhase::Stopped || phase == RunPhase::Failed || phase == RunPhase::Paused) {
        return recordInProgress();
    }
    return interruptedAt_;
}

ResumableRun::Head ResumableRun::head() const {
    if (!originKnown_) return {};
    return {commanded_.x() - originX_, commanded_.y() - originY_};
}

void ResumableRun::placeOrigin(Head head) {
    // The inverse of head(): commanded x 500 with head.x 120 puts the origin at 380, and head()
    // then gives 120 again.
    originX_ = commanded_.x() - head.x;
    originY_ = commanded_.y() - head.y;
    originKnown_ = true;
}

TravelPlan ResumableRun::startFrom(std::int32_t number, std::optional<Head> from) {
    const Head start = from.value_or(head());
    // An origin already known is kept, even when `from` is given.
    if (!originKnown_) placeOrigin(start);
    // A paused run's timeline is held: it goes on, and the run ends before any tick comes.
    endPause();
    motion_.haltAxes();
    PlotterGeometry fromOrigin = commanded_.geometry();
    // The twin starts at the plot's origin, not where the head is now.
    fromOrigin.startX = originX_;
    fromOrigin.startY = originY_;
    const RecordStart target = recordStartAt(runTwin(machine_, fromOrigin), recordPosition(number));
    fromRecord_.emplace(timeline_.clock(), motion_, timers_, machine_.settings.pen_settle_ms);
    TravelPlan plan = fromRecord_->plan(target, start.x, start.y,
                                        static_cast<std::uint8_t>(machine_.run.output_value));
    // Set before publishLive(), since recordInProgress() returns it while travelling.
    targetRecord_ = number;
    fromRecord_->start();
    publishLive();
    return plan;
}

FromRecordRequest ResumableRun::fromRecordRequest(std::int32_t number,
                                                  std::optional<Head> from) const {
    const Head start = from.value_or(head());
    PlotterGeometry fromOrigin = commanded_.geometry();
    // The origin placeOrigin() would set, worked out without storing it.
    fromOrigin.startX = originKnown_ ? originX_ : commanded_.x() - start.x;
    fromOrigin.startY = originKnown_ ? originY_ : commanded_.y() - start.y;
    return {machine_, fromOrigin, number,
            start.x,  start.y,    static_cast<std::uint8_t>(machine_.run.output_value)};
}

void ResumableRun::afterTick() {
    if (fromRecord_) fromRecord_->afterTick();
    publishLive();
}

void ResumableRun::beforeWrite(std::uint16_t address, std::uint16_t value) noexcept {
    if (live_ == nullptr || !originKnown_ || address != machine_.settings.port_base || !kept())
        return;
    // The commanded plotter's own rule, on a copy, says where the byte puts the head.
    PlotterModel after = commanded_;
    // Trying the byte on the copy must not report steps to the observer.
    after.setStepObserver(nullptr);
    after.dataWritten(static_cast<std::uint8_t>(value));
    live_->publish(liveRun_, {recordInProgress(), after.x() - originX_, after.y() - originY_});
}

void ResumableRun::publishLive() {
    if (live_ != nullptr && kept())
        live_->publish(liveRun_, {recordInProgress(), head().x, head().y});
}

bool ResumableRun::kept() const {
    const RunPhase phase = motion_.phase();
    // A finished run counts again only while the head travels to a record.
    return !plotFile_.empty() && phase != RunPhase::Idle &&
           (phase != RunPhase::Done || travelling());
}

std::int32_t ResumableRun::recordInProgress() const {
    if (travelling()) return targetRecord_;
    const std::int32_t count = records();
    const std::int32_t number = recordNumber(machine_.plot.table.cursor);
    // Held within the plot: of 40 records, 0 gives 1 and 41 gives 40.
    return number < 1 ? 1 : number > count ? count : number;
}

void ResumableRun::checkFits(const JournalSnapshot& journal) const {
    const PlotterGeometry& area = commanded_.geometry();
    checkJournalFits(journal, records(), area.width, area.height);
}

std::optional<JournalSnapshot> ResumableRun::snapshot() const {
    JournalSnapshot snapshot;
    switch (motion_.phase()) {
        case RunPhase::Running:
            snapshot.state = JournalState::Running;
            break;
        case RunPhase::Paused:
            snapshot.state = JournalState::Paused;
            break;
        case RunPhase::Stopped:
        case RunPhase::Failed:
            snapshot.state = JournalState::Stopped;
            break;
        case RunPhase::Done:
        case RunPhase::Idle:
            snapshot.state = JournalState::Running;  // a travel on its way to a record
            break;
    }
    // Discards the state chosen above for Idle, and for Done unless travelling.
    if (!kept()) return std::nullopt;
    snapshot.plotFile = plotFile_;
    snapshot.plotSha256 = sha256_;
    snapshot.speedFactor = machine_.settings.speed_factor;
    snapshot.record = recordInProgress();
    snapshot.records = records();
    const Head now = head();
    snapshot.headX = now.x;
    snapshot.headY = now.y;
    return snapshot;
}

}  // namespace steptrace
