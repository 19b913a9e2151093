// The window's run: "Start plotter", "stop", pause and resume, a start from any record, and the
// snapshot that the journal keeps of it, so that a later start can pick the run up again.
//
// Every member runs inside the gate's actions, except afterTick, which runs after every tick.
// The head's place is read from the commanded plotter (the model the written bytes go to), and
// counted from the plot's origin: where the head stood when the run's first record started.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "motion/machine.h"
#include "motion/motioncontrol.h"
#include "plotter/plottermodel.h"
#include "resume/fromrecordpreview.h"
#include "resume/journal.h"
#include "resume/livejournal.h"
#include "resume/runtimeline.h"
#include "resume/startfromrecord.h"

namespace steptrace {

class ResumableRun {
public:
    // The head, in steps from the plot's origin.
    struct Head {
        std::int32_t x = 0;
        std::int32_t y = 0;
    };

    // `live`, when given, gets the record and head after every tick of a run that the journal
    // keeps.
    ResumableRun(Machine& machine, MotionControl& motion, MotionTimers timers,
                 RunTimeline& timeline, const PlotterModel& commanded, LiveJournal* live = nullptr);

    // A plot was loaded from `plotFile`, whose SHA-256 is `sha256`: no run of it yet.
    void loaded(std::string plotFile, std::string sha256);
    // "Start plotter" has just started the plot from its first record, where the head stands.
    void started();
    // Pause and resume the run in progress; false when there is none to pause or resume.
    bool pause();
    bool resume();
    bool paused() const { return motion_.paused(); }
    // Before a command ends or restarts a paused run: its held timeline goes on, with no tick
    // before the command has done its work.
    void endPause();

    // How many records the loaded plot has, and the record a start from a record proposes:
    // the one at which the last run was stopped or paused, else the first.
    std::int32_t records() const;
    std::int32_t proposedRecord() const;
    // The head, from the plot's origin; before any run the head stands at the origin.
    Head head() const;

    // Starts the plot from record `number` (1..records()): a pen-up travel from `from` to
    // where the uninterrupted run starts that record, then the record and the rest of the plot
    // as that run writes them. A run in progress (or paused) ends first. `from` none: the head
    // as it stands. Returns the travel planned.
    TravelPlan startFrom(std::int32_t number, std::optional<Head> from = std::nullopt);
    // What startFrom(number, from) starts from, copied, for previewFromRecord to work out
    // what it will do outside the gate; nothing of the run changes.
    FromRecordRequest fromRecordRequest(std::int32_t number,
                                        std::optional<Head> from = std::nullopt) const;
    // Sets the plot's origin so that the head, as it stands, is at `head` from it: a run picked
    // up after the program ended.
    void placeOrigin(Head head);

    // After every tick: hands over from a finished travel to the record, and publishes where the
    // run stands to the journal's live part.
    void afterTick();
    // Just before `value` reaches the port at `address` (on the thread that writes): a data
    // byte's head goes to the journal's live part before the plotter sees it, so that a
    // program killed inside the write leaves a journal that names where the byte put the head.
    void beforeWrite(std::uint16_t address, std::uint16_t value) noexcept;

    // Throws JournalError when `journal` cannot be a run of the loaded plot on this plotter.
    void checkFits(const JournalSnapshot& journal) const;

    // The journal's content for the run as it stands; none when no run is going on, paused or
    // stopped (nothing loaded, a load ended it, or it reached its end).
    std::optional<JournalSnapshot> snapshot() const;
    // Whether the last run reached the end of the plot.
    bool ended() const { return motion_.phase() == RunPhase::Done && !travelling(); }

private:
    bool travelling() const { return fromRecord_ && !fromRecord_->started(); }
    // Whether the run is one the journal keeps: going on, paused or stopped, not ended.
    bool kept() const;
    void publishLive();
    std::int32_t recordInProgress() const;

    Machine& machine_;
    MotionControl& motion_;
    MotionTimers timers_;
    RunTimeline& timeline_;
    const PlotterModel& commanded_;
    std::string plotFile_;
    std::string sha256_;
    std::int32_t originX_ = 0;  // the plot's origin, in the commanded plotter's steps
    std::int32_t originY_ = 0;
    bool originKnown_ = false;
    std::int32_t interruptedAt_ = 1;  // the record at which the last run was stopped or paused
    std::int32_t targetRecord_ = 1;   // the record a travel is on its way to
    std::optional<StartFromRecord> fromRecord_;
    LiveJournal* live_;  // none without a live part
    LiveRun liveRun_;    // the loaded plot, as the live part names it
};

}  // namespace steptrace
