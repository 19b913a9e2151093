// The main window's pause and resume, "Start from record…", the journal of its run, and the
// offer to continue a run the program did not end.
#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <utility>

#include "resume/journal.h"
#include "resume/journalcheck.h"
#include "text/messages.h"
#include "ui/mainwindow/textconv.h"
#include "ui/mainwindow/tform1.h"

namespace steptrace::ui {

namespace {

// How often the window looks at the run for its journal; the keeper writes at most once a
// second, and at once at a pause, a resume or a stop.
constexpr int kJournalLookMs = 250;

// The longest the start-up waits for the journal's plot file to be hashed: a regular file of
// the largest size hashed takes a fraction of this; only a stalled mount takes longer.
constexpr int kCheckWaitMs = 3000;

std::int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QToolButton* makeStatusButton(QWidget* parent, const char* name, const QString& caption,
                              const QIcon& icon) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(icon);
    button->setText(caption);
    button->setToolTip(caption);
    return button;
}

}  // namespace

void TForm1::setRecordChooser(RecordChooser chooser) {
    chooseRecord_ = std::move(chooser);
}

void TForm1::setContinueBox(ContinueBox box) {
    askContinue_ = std::move(box);
}

void TForm1::enableResume(RunTimeline& timeline, const PlotterModel& commanded,
                          const QString& journalPath) {
    timeline_ = &timeline;
    // Before the first show no command has reached the machine; the timeline sets its
    // after-tick call under its own lock, outside the gate.
    journalPath_ = journalPath;
    journal_ = std::make_unique<JournalKeeper>(QFile::encodeName(journalPath).toStdString());
    // The run publishes where it stands to the journal's live part after every tick.
    resumable_ = std::make_unique<ResumableRun>(
        machine_, motion_,
        MotionTimers{*timers_.ThreadedTimer3, *timers_.ThreadedTimer5, *timers_.ThreadedTimer6},
        timeline, commanded, journal_->live());
    if (!chooseRecord_) {
        chooseRecord_ = [this](int proposed, int records) -> std::optional<int> {
            QInputDialog dialog(this);
            const QString title = QStringLiteral("Start from record");
            dialog.setWindowTitle(title);
            dialog.setLabelText(QStringLiteral("Record (1 to %1):").arg(records));
            dialog.setInputMode(QInputDialog::IntInput);
            dialog.setIntRange(1, records);
            dialog.setIntValue(proposed);
            // Wide enough for its title beside the frame's buttons, which the window manager
            // draws in a font of its own, often bold.
            QFont bold = dialog.font();
            bold.setBold(true);
            dialog.setMinimumWidth(QFontMetrics(bold).horizontalAdvance(title) * 3 / 2 + 120);
            connect(&dialog, &QInputDialog::intValueChanged, this,
                    [this](int record) { previewFromRecord(record); });
            if (dialog.exec() != QDialog::Accepted) return std::nullopt;
            return dialog.intValue();
        };
    }
    if (!askContinue_) {
        askContinue_ = [this](const QString& question) {
            QMessageBox box(QMessageBox::Question, windowTitle(), question, QMessageBox::NoButton,
                            this);
            // The safe answer first and by default: after a power cut the head is not where
            // the journal last saw it.
            QPushButton* start =
                box.addButton(QStringLiteral("At the plot's start"), QMessageBox::AcceptRole);
            QPushButton* stopped =
                box.addButton(QStringLiteral("Where it stopped"), QMessageBox::AcceptRole);
            QPushButton* discard =
                box.addButton(QStringLiteral("Discard the run"), QMessageBox::DestructiveRole);
            QPushButton* later = box.addButton(QStringLiteral("Not now"), QMessageBox::RejectRole);
            box.setDefaultButton(start);
            box.setEscapeButton(later);
            box.exec();
            if (box.clickedButton() == start) return ContinueAnswer::PlotStart;
            if (box.clickedButton() == stopped) return ContinueAnswer::WhereItStopped;
            if (box.clickedButton() == discard) return ContinueAnswer::Discard;
            return ContinueAnswer::Later;
        };
    }
    createResumeControls();
    journalTimer_ = new QTimer(this);
    connect(journalTimer_, &QTimer::timeout, this, [this] { keepJournal(); });
    journalTimer_->start(kJournalLookMs);
}

// Two icons before "Recent" and "Drawing"; F8 pauses and resumes from any window of the
// program, as no menu, button or text box of them uses it.
void TForm1::createResumeControls() {
    PauseAction = new QAction(QStringLiteral("&Pause"), this);
    PauseAction->setObjectName(QStringLiteral("PauseAction"));
    PauseAction->setShortcut(QKeySequence(Qt::Key_F8));
    PauseAction->setShortcutContext(Qt::ApplicationShortcut);
    addAction(PauseAction);
    connect(PauseAction, &QAction::triggered, this, [this] { runHandler(&TForm1::PauseClick); });
    FromRecordAction = new QAction(QStringLiteral("Start from &record…"), this);
    FromRecordAction->setObjectName(QStringLiteral("FromRecordAction"));
    FromRecordAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    // In "File" too, before the drawing window's item.
    File1->insertAction(DrawingAction, PauseAction);
    File1->insertAction(DrawingAction, FromRecordAction);
    connect(FromRecordAction, &QAction::triggered, this,
            [this] { runHandler(&TForm1::FromRecordClick); });

    PauseButton = makeStatusButton(statusBar(), "PauseButton", QStringLiteral("Pause (F8)"),
                                   style()->standardIcon(QStyle::SP_MediaPause));
    FromRecordButton = makeStatusButton(statusBar(), "FromRecordButton",
                                        QStringLiteral("Start from record… (Ctrl+R)"),
                                        style()->standardIcon(QStyle::SP_MediaSkipForward));
    connect(PauseButton, &QToolButton::clicked, PauseAction, &QAction::trigger);
    connect(FromRecordButton, &QToolButton::clicked, FromRecordAction, &QAction::trigger);
    statusBar()->insertPermanentWidget(1, PauseButton);
    statusBar()->insertPermanentWidget(2, FromRecordButton);

    // A pause holds the run's whole timeline, the status poll's ticks with it; the window polls
    // in their place meanwhile, so that the status display stays live. A poll reads and writes
    // nothing, so the run's writes are the same.
    pausedPoll_ = new QTimer(this);
    connect(pausedPoll_, &QTimer::timeout, this, [this] {
        withMachine([&] {
            if (resumable_ && resumable_->paused()) motion_.statusPollTick();
        });
    });
}

bool TForm1::runPaused() const {
    bool paused = false;
    withMachine([&] { paused = resumable_ && resumable_->paused(); });
    return paused;
}

void TForm1::PauseClick() {
    if (!resumable_) return;
    bool paused = false;
    bool changed = false;
    withMachine([&] {
        changed = resumable_->paused() ? resumable_->resume() : resumable_->pause();
        paused = resumable_->paused();
    });
    if (!changed) return;
    showPaused(paused);
    keepJournal();
    emit runPausedChanged(paused);
}

void TForm1::showPaused(bool paused) {
    if (!PauseButton) return;
    if (paused) {
        int pollMs = 0;
        withMachine([&] { pollMs = static_cast<int>(timers_.ThreadedTimer3->interval()); });
        pausedPoll_->start(pollMs);
    } else {
        pausedPoll_->stop();
    }
    const QString caption = paused ? QStringLiteral("Resume (F8)") : QStringLiteral("Pause (F8)");
    PauseButton->setIcon(
        style()->standardIcon(paused ? QStyle::SP_MediaPlay : QStyle::SP_MediaPause));
    PauseButton->setText(caption);
    PauseButton->setToolTip(caption);
    PauseAction->setText(paused ? QStringLiteral("Res&ume") : QStringLiteral("&Pause"));
}

void TForm1::FromRecordClick() {
    if (!resumable_) return;
    int records = 0;
    int proposed = 1;
    withMachine([&] {
        records = resumable_->records();
        proposed = resumable_->proposedRecord();
    });
    if (records < 1) throw std::runtime_error(messages::loadPlotFirst());
    previewFromRecord(proposed);
    const std::optional<int> chosen = chooseRecord_(proposed, records);
    std::optional<FromRecordPreview> shown = std::exchange(fromRecordShown_, std::nullopt);
    emit fromRecordPreviewEnded();
    if (!chosen || *chosen < 1 || *chosen > records) return;
    startFromRecord(*chosen, std::nullopt, std::move(shown));
}

void TForm1::previewFromRecord(int record) {
    fromRecordShown_ = fromRecordPreview(record, std::nullopt);
    if (fromRecordShown_) emit fromRecordPreviewed(*fromRecordShown_);
}

// Copied in the gate, worked out outside it: the twin of a long plot takes a while, and the
// ticks of a run must not wait for it.
std::optional<FromRecordPreview> TForm1::fromRecordPreview(int record,
                                                           std::optional<ResumableRun::Head> from) {
    if (!resumable_) return std::nullopt;
    std::optional<FromRecordRequest> request;
    withMachine([&] {
        if (record >= 1 && record <= resumable_->records()) {
            request = resumable_->fromRecordRequest(record, from);
        }
    });
    if (!request) return std::nullopt;
    return steptrace::previewFromRecord(*request);
}

// The windows that follow the machine get what the run does: the preview the dialog showed
// when the run starts from where it was worked out, else one worked out now.
void TForm1::startFromRecord(int record, std::optional<ResumableRun::Head> from,
                             std::optional<FromRecordPreview> shown) {
    std::optional<FromRecordRequest> request;
    withMachine([&] {
        request = resumable_->fromRecordRequest(record, from);
        resumable_->startFrom(record, from);
    });
    showPaused(false);
    keepJournal();
    const bool sameStart = shown && shown->record == request->number &&
                           shown->fromX == request->headX && shown->fromY == request->headY &&
                           shown->originX == request->fromOrigin.startX &&
                           shown->originY == request->fromOrigin.startY;
    emit runStartedFromRecord(sameStart ? *shown : steptrace::previewFromRecord(*request));
}

// Outside the tick path: the snapshot is taken in the gate, the file written outside it.
void TForm1::keepJournal() {
    if (!resumable_) return;
    std::optional<JournalSnapshot> snapshot;
    bool ended = false;
    withMachine([&] {
        snapshot = resumable_->snapshot();
        ended = resumable_->ended();
    });
    try {
        if (snapshot) {
            journalKept_ = journal_->update(*snapshot, steadyMs()) || journalKept_;
        } else if (ended && journalKept_) {
            journal_->finish();
            journalKept_ = false;
        }
    } catch (const JournalError& error) {
        statusBar()->showMessage(toQString(error.what()));
    }
}

void TForm1::endPause() {
    if (resumable_) resumable_->endPause();
}

// The offer: the plot loaded at the run's speed and the continuation from the plot's start on
// show, then the question.
void TForm1::offerContinue() {
    if (!resumable_ || continueOffered_) return;
    continueOffered_ = true;
    std::optional<JournalSnapshot> kept;
    try {
        kept = readJournal(QFile::encodeName(journalPath_).toStdString());
    } catch (const JournalError& error) {
        statusBar()->showMessage(toQString(error.what()));
        return;
    }
    if (!kept) return;
    const JournalCheck check = checkJournalWithin(*kept, std::chrono::milliseconds(kCheckWaitMs));
    if (!check.offer) {
        statusBar()->showMessage(toQString(check.message));
        return;
    }
    setSpeedFactor(kept->speedFactor);
    if (!guarded([&] { loadChosen(QFile::decodeName(QByteArray::fromStdString(kept->plotFile))); }))
        return;
    try {
        // A record beyond the plot, or a head the plotter cannot reach, was not written by a run
        // of this plot here.
        withMachine([&] { resumable_->checkFits(*kept); });
    } catch (const JournalError& error) {
        statusBar()->showMessage(toQString(error.what()));
        return;
    }
    withMachine([&] { resumable_->placeOrigin({}); });
    const std::optional<FromRecordPreview> preview =
        fromRecordPreview(kept->record, ResumableRun::Head{});
    if (preview) emit fromRecordPreviewed(*preview);
    const ContinueAnswer answer =
        askContinue_(continueQuestion(*kept, check.message, preview ? preview->durationMs : -1));
    emit fromRecordPreviewEnded();
    if (answer == ContinueAnswer::Discard) discardJournal();
    if (answer == ContinueAnswer::Discard || answer == ContinueAnswer::Later) return;
    const ResumableRun::Head head = answer == ContinueAnswer::WhereItStopped
                                        ? ResumableRun::Head{kept->headX, kept->headY}
                                        : ResumableRun::Head{};
    withMachine([&] { resumable_->placeOrigin(head); });
    startFromRecord(kept->record, head,
                    answer == ContinueAnswer::PlotStart ? preview : std::nullopt);
}

// When the journal was last written, how the run stood then, and what is left of it.
QString TForm1::continueQuestion(const JournalSnapshot& kept, const std::string& offer,
                                 std::int64_t timeLeftMs) const {
    const QDateTime written = QFileInfo(journalPath_).lastModified();
    const messages::CutOffState state =
        kept.state == JournalState::Paused    ? messages::CutOffState::Paused
        : kept.state == JournalState::Stopped ? messages::CutOffState::Stopped
                                              : messages::CutOffState::Running;
    const std::string when = written.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    return toQString(messages::runCutOff(when, state, kept.record, kept.records, timeLeftMs) +
                     "\n\n" + offer + "\n" + messages::whereIsTheHead());
}

void TForm1::discardJournal() {
    try {
        removeJournal(QFile::encodeName(journalPath_).toStdString());
        statusBar()->showMessage(toQString(messages::journalDiscarded()));
    } catch (const JournalError& error) {
        statusBar()->showMessage(toQString(error.what()));
    }
}

// A run the operator gave up (by a load or "Exit") is not offered at the next start.
void TForm1::dropJournal() {
    if (!journal_ || !journalKept_) return;
    try {
        journal_->finish();
    } catch (const JournalError& error) {
        statusBar()->showMessage(toQString(error.what()));
    }
    journalKept_ = false;
}

}  // namespace steptrace::ui
