// The drawing window's figures: texts for the preview and the run.
#include "ui/drawing/drawingfigures.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QStringList>
#include <QVBoxLayout>

#include "plot/recordtable.h"
#include "plotter/plottermodel.h"
#include "text/messages.h"

namespace steptrace::ui {

namespace {

// Turns numbers from the twin's run, the timing report and the live run into label texts in two
// group boxes, one for the run and one for the loaded plot. The constructor builds every label,
// fills most of them with the widest texts to fix the panel's minimum size, then blanks them.
// After that each show method overwrites its own labels and each clear method blanks them, so the
// labels themselves are the only state. Figures of the plot and of the run are cleared separately,
// and showFile builds on the text showProgress has just written.
const QString kNone = QStringLiteral("\u2014");

QLabel* addRow(QFormLayout* form, const QString& caption, const char* name) {
    auto* value = new QLabel(kNone);
    value->setObjectName(QString::fromLatin1(name));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(caption, value);
    return value;
}

// The size on the first line, the corners on the second: one line would make the figures as
// wide as the view.
QString drawBoxText(const DrawBox& box) {
    // The size is the difference of the corners, so a box from (10, 20) to (110, 70) reads "100 ×
    // 50" over "(10, 20) – (110, 70)", and a single dot reads "0 × 0".
    return QStringLiteral("%1 \u00d7 %2\n(%3, %4) \u2013 (%5, %6)")
        .arg(box.maxX - box.minX)
        .arg(box.maxY - box.minY)
        .arg(box.minX)
        .arg(box.minY)
        .arg(box.maxX)
        .arg(box.maxY);
}

// Why the plot as previewed needs the operator's eye, or an empty text.
QString plotWarning(const TwinRun& run, const PlotterGeometry& geometry) {
    QStringList warnings;
    // A fresh model has not moved yet, so its switches are those closed where the head starts. The
    // two checks below use counts gathered over the whole run instead; any of the three can add a
    // line on its own.
    if (PlotterModel(geometry).closedSwitches() != 0)
        warnings << QString::fromStdString(messages::headStartsOnSwitch());
    if (run.plotter.switchClosures() > 0)
        warnings << QString::fromStdString(
            messages::plotTouchesSwitch(run.plotter.switchClosures()));
    if (run.plotter.lostSteps() > 0)
        warnings << QString::fromStdString(messages::stepsLostAtHardStops(run.plotter.lostSteps()));
    return warnings.join(QLatin1Char('\n'));
}

}  // namespace

QString formatDuration(std::int64_t ms) {
    return QString::fromStdString(messages::durationText(ms));
}

std::int32_t recordsBelow(std::int32_t index) {
    // Takes off one position for each full row before `index`. With rows of 254 records and one
    // empty position, index 254 gives 254 records, and index 255 gives 254 as well, because
    // position 255 holds none.
    return index - index / Position::kCols;
}

std::int32_t positionsFor(std::int32_t records) {
    // The empty position counts as soon as its row's records are full: 253 records take 253
    // positions, 254 take 255 and 508 take 510. recordsBelow turns each of these results back into
    // the same record count.
    return records + records / Position::kRecordCols;
}

DrawingFigures::DrawingFigures(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // The run first: on a short screen its progress shows without scrolling.
    auto* runBox = new QGroupBox(QStringLiteral("Run"));
    // The boxes, rows and labels are created without a parent; adding them to a layout hands them
    // to this widget's tree, which deletes them. The member pointers only refer to them.
    auto* run = new QFormLayout(runBox);
    Progress = new QLabel(kNone);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ProgressBar = new QProgressBar;
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    // The range matches the per mille that showProgress passes, so 250 fills a quarter of the bar
    // without conversion.
    ProgressBar->setRange(0, 1000);
    ProgressBar->setToolTip(QStringLiteral("How much of the preview's run time the run has done"));
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(Progress);
    progressRow->addWidget(ProgressBar, 1);
    run->addRow(QStringLiteral("Progress"), progressRow);
    Elapsed = addRow(run, QStringLiteral("Elapsed"), "Elapsed");
    TimeLeft = addRow(run, QStringLiteral("Time left"), "TimeLeft");
    Timing = addRow(run, QStringLiteral("Timing"), "Timing");
    Timing->setWordWrap(true);
    Head = addRow(run, QStringLiteral("Head (steps)"), "Head");
    Pen = addRow(run, QStringLiteral("Pen"), "Pen");
    Switches = addRow(run, QStringLiteral("Closed switches"), "Switches");
    layout->addWidget(runBox);

    PlotBox = new QGroupBox(QStringLiteral("Loaded plot"));
    auto* plot = new QFormLayout(PlotBox);
    RunTime = addRow(plot, QStringLiteral("Run time"), "RunTime");
    Records = addRow(plot, QStringLiteral("Records"), "Records");
    Records->setToolTip(
        QStringLiteral("The records of the plot. The main window counts the positions of the "
                       "record table they take: the 255th position of each row holds no record, "
                       "so from 254 records on its count is larger."));
    PenDownSteps = addRow(plot, QStringLiteral("Pen down (steps)"), "PenDownSteps");
    PenUpSteps = addRow(plot, QStringLiteral("Pen up (steps)"), "PenUpSteps");
    DrawingSize = addRow(plot, QStringLiteral("Drawing size (steps)"), "DrawingSize");
    Warning = new QLabel;
    Warning->setObjectName(QStringLiteral("Warning"));
    // One line per warning: the lines are short, and no wrapping keeps the height known.
    Warning->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
    plot->addRow(Warning);
    FromRecord = new QLabel;
    FromRecord->setObjectName(QStringLiteral("FromRecord"));
    // A hidden row's label takes no room, so it is shown only while there is a start record to
    // tell of; JobFiles below works the same way.
    FromRecord->hide();
    plot->addRow(FromRecord);
    JobFiles = new QLabel;
    JobFiles->setObjectName(QStringLiteral("JobFiles"));
    JobFiles->setTextInteractionFlags(Qt::TextSelectableByMouse);
    JobFiles->hide();
    plot->addRow(JobFiles);
    layout->addWidget(PlotBox);

    // Wide and tall enough from the start for the widest texts a plot and a run can give, so
    // that neither the view nor the rest of the side panel moves whatever the figures say.
    showWidestTexts();
    // Must follow showWidestTexts and come before the labels are blanked, since sizeHint measures
    // the texts they hold at this moment.
    setMinimumWidth(sizeHint().width());
    // Without these minimum heights the two lines of DrawingSize and the three of Warning would
    // shrink to one or none when blanked, and the rows below would jump. Timing is left out: it
    // wraps, so its height depends on the width it gets.
    for (QLabel* label : {RunTime, Records, PenDownSteps, PenUpSteps, DrawingSize, Warning,
                          Progress, Elapsed, TimeLeft, Head, Pen, Switches}) {
        label->setMinimumHeight(label->sizeHint().height());
    }
    showNoPlot();
    clearProgress();
    // Neither showNoPlot nor clearProgress touches these three, so the sample texts have to be
    // removed here.
    for (QLabel* label : {Head, Pen, Switches}) label->setText(kNone);
}

void DrawingFigures::showWidestTexts() {
    constexpr std::int32_t kRecords = Position::kCapacity;
    constexpr std::int32_t kFarthest = -1'000'020;
    RunTime->setText(QStringLiteral("computing… %1 of %1").arg(kRecords));
    showRecords(kRecords);
    // Widening the first factor makes the whole product 64-bit.
    PenDownSteps->setText(QString::number(std::int64_t{kRecords} * 2 * 9999));
    PenUpSteps->setText(PenDownSteps->text());
    // Equal corners make the first line a mere "0 × 0"; the width comes from the four long numbers
    // on the second line.
    DrawingSize->setText(drawBoxText(DrawBox{kFarthest, kFarthest, kFarthest, kFarthest}));
    // 999 hours are 3,596,400,000 ms, more than 32 bits signed can hold, hence the 64-bit factor.
    constexpr std::int64_t kLongestMs = std::int64_t{999} * 3'600'000;
    showProgress(kRecords, kRecords, kLongestMs, kLongestMs, 1000);
    Warning->setText(QStringLiteral("The head starts on a limit switch.\n"
                                    "The plot touches a limit switch %1 time(s).\n"
                                    "%2 step(s) are lost at the hard stops.")
                         .arg(PenDownSteps->text(), PenDownSteps->text()));
    Head->setText(QStringLiteral("%1, %1").arg(kFarthest));
    Switches->setText(QStringLiteral("-X +X -Y +Y"));
}

void DrawingFigures::showNoPlot() {
    for (QLabel* label : {RunTime, Records, PenDownSteps, PenUpSteps, DrawingSize}) {
        label->setText(kNone);
    }
    Warning->clear();
}

void DrawingFigures::showComputing(std::size_t recordsDone, std::int32_t records) {
    // Clears the step figures and warnings of the plot before. It has to come first, as it would
    // also blank the two labels set below.
    showNoPlot();
    RunTime->setText(QStringLiteral("computing\u2026 %1 of %2").arg(recordsDone).arg(records));
    showRecords(records);
}

void DrawingFigures::showPreview(const TwinRun& run, std::int32_t records,
                                 const PlotterGeometry& geometry) {
    RunTime->setText(formatDuration(run.endMs));
    showRecords(records);
    PenDownSteps->setText(QString::number(run.plotter.penDownSteps()));
    PenUpSteps->setText(QString::number(run.plotter.penUpSteps()));
    const std::optional<DrawBox>& box = run.plotter.drawBox();
    // The box is empty when the pen drew nothing, which is told apart from the dash for "no plot".
    DrawingSize->setText(box ? drawBoxText(*box) : QStringLiteral("nothing drawn"));
    Warning->setText(plotWarning(run, geometry));
}

// The main window's count where it differs, so that the two numbers do not seem to disagree.
void DrawingFigures::showRecords(std::int32_t records) {
    const std::int32_t positions = positionsFor(records);
    // 253 records show as "253", 254 as "254 in 255 positions".
    Records->setText(records == positions
                         ? QString::number(records)
                         : QStringLiteral("%1 in %2 positions").arg(records).arg(positions));
}

void DrawingFigures::showProgress(std::int32_t record, std::int32_t records, std::int64_t elapsedMs,
                                  std::int64_t timeLeftMs, std::int32_t permille) {
    Progress->setText(QStringLiteral("record %1 of %2").arg(record).arg(records));
    // A reset bar shows no progress at all, where a value of 0 would claim a run known to be at
    // its start.
    if (permille < 0) {
        ProgressBar->reset();
    } else {
        ProgressBar->setValue(permille);
    }
    Elapsed->setText(formatDuration(elapsedMs));
    TimeLeft->setText(timeLeftMs < 0 ? kNone : formatDuration(timeLeftMs));
}

namespace {

// The priority the schedule's thread runs at now, in words.
QString priorityInWords(const PriorityStatus& priority) {
    switch (priority.grantedBy) {
        case GrantedBy::Direct:
            return QStringLiteral("real-time priority %1").arg(priority.priority);
        case GrantedBy::RealtimeKit:
            return QStringLiteral("real-time priority %1 from RealtimeKit").arg(priority.priority);
        // Leaves the switch for the shared text below, which also serves any value the cases do
        // not name.
        case GrantedBy::None:
            break;
    }
    return QStringLiteral("ordinary priority");
}

}  // namespace

// In words read at a glance: how far behind the preview the run is, how closely its ticks
// keep their times, and the priority it runs at.
void DrawingFigures::showTiming(const TimingReport& report) {
    // Without ticks there is nothing to measure, and zeros would read as perfect timing.
    if (report.ticks == 0) {
        Timing->setText(kNone);
        return;
    }
    // Microseconds become seconds and milliseconds with one decimal: behindUs 2,340,000 and
    // lateP99Us 480 give "2.3 s behind the preview · 99 % of ticks within 0.5 ms".
    QString text = QStringLiteral("%1 s behind the preview \u00b7 99 % of ticks within %2 ms")
                       .arg(static_cast<double>(report.behindUs) / 1e6, 0, 'f', 1)
                       .arg(static_cast<double>(report.lateP99Us) / 1e3, 0, 'f', 1);
    if (report.shifts > 0) {
        text += QStringLiteral(" \u00b7 %1 late by over 1 ms").arg(report.shifts);
    }
    text += QStringLiteral(" \u00b7 ") + priorityInWords(report.priority);
    Timing->setText(text);
}

void DrawingFigures::clearProgress() {
    // Head, Pen and Switches are left alone, so the last known position stays in view after the
    // run's figures are cleared.
    for (QLabel* label : {Progress, Elapsed, TimeLeft, Timing}) label->setText(kNone);
    ProgressBar->reset();
}

void DrawingFigures::showHead(std::int32_t x, std::int32_t y, bool penDown, bool penKnown,
                              std::uint8_t closedSwitches, bool showSwitches) {
    Head->setText(QStringLiteral("%1, %2").arg(x).arg(y));
    // An unknown pen wins over `penDown`, whose value is then ignored.
    Pen->setText(!penKnown ? kNone : penDown ? QStringLiteral("down") : QStringLiteral("up"));
    // The dash means the switches are not being shown; "none" below means they are and all are
    // open.
    if (!showSwitches) {
        Switches->setText(kNone);
        return;
    }
    QStringList closed;
    // Each switch is a bit of the mask, so several can be listed: with the bits for minus X and
    // plus Y set the text is "-X +Y".
    if (closedSwitches & kSwitchMinusX) closed << QStringLiteral("-X");
    if (closedSwitches & kSwitchPlusX) closed << QStringLiteral("+X");
    if (closedSwitches & kSwitchMinusY) closed << QStringLiteral("-Y");
    if (closedSwitches & kSwitchPlusY) closed << QStringLiteral("+Y");
    Switches->setText(closed.isEmpty() ? QStringLiteral("none") : closed.join(QLatin1Char(' ')));
}

void DrawingFigures::showFromRecord(std::int32_t record, std::int64_t durationMs) {
    FromRecord->setText(
        QStringLiteral("From record %1: %2").arg(record).arg(formatDuration(durationMs)));
    FromRecord->show();
}

void DrawingFigures::clearFromRecord() {
    FromRecord->clear();
    FromRecord->hide();
}

void DrawingFigures::showJob(std::size_t files, const QString& penChanges) {
    if (files == 0) {
        JobFiles->clear();
        JobFiles->hide();
        return;
    }
    QString text = QStringLiteral("A job of %1 files").arg(files);
    // Joined with + after the last arg, so a percent sign in `penChanges` is kept as it is and not
    // taken for a place marker.
    if (!penChanges.isEmpty()) text += QStringLiteral("; pen changes before\n") + penChanges;
    JobFiles->setText(text);
    JobFiles->show();
}

void DrawingFigures::showFile(std::size_t file, std::size_t files) {
    // Puts the file in front of whatever the label holds, so call it once after each showProgress;
    // a second call would add a second prefix. With file 0 of 3, "record 12 of 400" becomes "file
    // 1 of 3 · record 12 of 400".
    Progress->setText(
        QStringLiteral("file %1 of %2 \u00b7 %3").arg(file + 1).arg(files).arg(Progress->text()));
}

}  // namespace steptrace::ui
