// The main window's pause and resume, "Start from record…", the journal of its run, and the
// offer to continue a run the program did not end.
#include <QAction>
#include <QFile>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <exception>

#include "resume/journal.h"
#include "resume/journalcheck.h"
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
            dialog.setWindowTitle(QStringLiteral("Start from record"));
            dialog.setLabelText(QStringLiteral("Record (1 to %1):").arg(records));
            dialog.setInputMode(QInputDialog::IntInput);
            dialog.setIntRange(1, records);
            dialog.setIntValue(proposed);
            connect(&dialog, &QInputDialog::intValueChanged, this,
                    [this](int record) { previewFromRecord(record); });
            if (dialog.exec() != QDialog::Accepted) return std::nullopt;
            return dialog.intValue();
        };
    }
    if (!askContinue_) {
        askContinue_ = [this](const QString& question) -> std::optional<HeadAt> {
            QMessageBox box(QMessageBox::Question, windowTitle(),
                            question + QStringLiteral("\nWhere is the head now?"),
                            QMessageBox::NoButton, this);
            QPushButton* stopped =
                box.addButton(QStringLiteral("Where it stopped"), QMessageBox::AcceptRole);
            QPushButton* start =
                box.addButton(QStringLiteral("At the plot's start"), QMessageBox::AcceptRole);
            box.addButton(QMessageBox::Cancel);
            box.setDefaultButton(stopped);
            box.exec();
            if (box.clickedButton() == stopped) return HeadAt::WhereItStopped;
            if (box.clickedButton() == start) return HeadAt::PlotStart;
            return std::nullopt;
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
    PauseAction = new QAction(QStringLiteral("Pause"), this);
    PauseAction->setObjectName(QStringLiteral("PauseAction"));
    PauseAction->setShortcut(QKeySequence(Qt::Key_F8));
    PauseAction->setShortcutContext(Qt::ApplicationShortcut);
    addAction(PauseAction);
    connect(PauseAction, &QAction::triggered, this, [this] { runHandler(&TForm1::PauseClick); });
    FromRecordAction = new QAction(QStringLiteral("Start from record…"), this);
    FromRecordAction->setObjectName(QStringLiteral("FromRecordAction"));
    connect(FromRecordAction, &QAction::triggered, this,
            [this] { runHandler(&TForm1::FromRecordClick); });

    PauseButton = makeStatusButton(statusBar(), "PauseButton", QStringLiteral("Pause (F8)"),
                                   style()->standardIcon(QStyle::SP_MediaPause));
    FromRecordButton =
        makeStatusButton(statusBar(), "FromRecordButton", QStringLiteral("Start from record…"),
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
            if (resumable_ && resumable_->paused()) motion_.ThreadedTimer3Timer();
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
    PauseAction->setText(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
}

void TForm1::FromRecordClick() {
    if (!resumable_) return;
    int records = 0;
    int proposed = 1;
    withMachine([&] {
        records = resumable_->records();
        proposed = resumable_->proposedRecord();
    });
    if (records < 1) return;
    previewFromRecord(proposed);
    const std::optional<int> chosen = chooseRecord_(proposed, records);
    emit fromRecordPreviewEnded();
    if (!chosen || *chosen < 1 || *chosen > records) return;
    startFromRecord(*chosen, std::nullopt);
}

void TForm1::previewFromRecord(int record) {
    if (!resumable_) return;
    // Copied in the gate, worked out outside it: the twin of a long plot takes a while, and
    // the ticks of a run must not wait for it.
    std::optional<FromRecordRequest> request;
    withMachine([&] {
        if (record >= 1 && record <= resumable_->records()) {
            request = resumable_->fromRecordRequest(record);
        }
    });
    if (request) emit fromRecordPreviewed(steptrace::previewFromRecord(*request));
}

void TForm1::startFromRecord(int record, std::optional<ResumableRun::Head> from) {
    int moves = 0;
    withMachine(
        [&] { moves = static_cast<int>(resumable_->startFrom(record, from).records.size()); });
    showPaused(false);
    keepJournal();
    emit runStartedFromRecord(record, moves);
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
    const std::optional<HeadAt> headAt = askContinue_(toQString(check.message));
    if (!headAt) return;
    setSpeedFactor(kept->speedFactor);
    try {
        loadChosen(QFile::decodeName(QByteArray::fromStdString(kept->plotFile)));
    } catch (const std::exception& error) {
        showErrorBox_(errorBoxFor(error.what()));
        return;
    }
    const ResumableRun::Head head = *headAt == HeadAt::WhereItStopped
                                        ? ResumableRun::Head{kept->headX, kept->headY}
                                        : ResumableRun::Head{};
    try {
        // A record beyond the plot, or a head the plotter cannot reach, was not written by a run
        // of this plot here.
        withMachine([&] { resumable_->checkFits(*kept); });
    } catch (const JournalError& error) {
        statusBar()->showMessage(toQString(error.what()));
        return;
    }
    withMachine([&] { resumable_->placeOrigin(head); });
    startFromRecord(kept->record, head);
}

}  // namespace steptrace::ui
