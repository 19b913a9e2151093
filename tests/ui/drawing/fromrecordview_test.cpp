// The drawing window while "Start from record…" is open: the dashed travel to the record, the
// plot before it faded, and the time from there; the whole plot again once the dialog closes.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <cstdint>
#include <optional>
#include <string>

#include "plotter/commandedport.h"
#include "ui/drawing/drawingfigures.h"
#include "ui/drawing/drawingwindow.h"
#include "ui/drawing/drawingwiring.h"
#include "ui/mainwindow/resumefixture.h"
#include "ui/uitestsupport.h"

namespace steptrace::ui::test {
namespace {

// Diagonals, single-axis moves, a pen-up move, an empty record and a dot.
const std::string kPlot = "PD+30,+30;PD+25,+0;PU+0,-18;PD+0,+0;PD+12,+20;PD-14,-14;";

class FromRecordView : public ResumeFixture {
protected:
    FromRecordView() { connectDrawingWindow(form, drawing, commandedPorts); }

    // What the window shows while the dialog is open at `record`; the dialog is then closed.
    struct Seen {
        std::optional<QLineF> travel;
        QString figure;
        std::size_t doneVertices = 0;
        std::int64_t durationMs = -1;  // as the window was told it
    };
    Seen openDialogAt(int record) {
        Seen seen;
        const QMetaObject::Connection told = QObject::connect(
            &form, &TForm1::fromRecordPreviewed, &drawing,
            [&seen](const FromRecordPreview& p) { seen.durationMs = p.durationMs; });
        form.setRecordChooser([&](int, int) -> std::optional<int> {
            form.previewFromRecord(record);
            seen.travel = drawing.View->travelLine();
            seen.figure = drawing.Figures->FromRecord->isVisibleTo(drawing.Figures)
                              ? drawing.Figures->FromRecord->text()
                              : QString();
            seen.doneVertices = drawing.View->donePath().size();
            return std::nullopt;
        });
        form.FromRecordButton->click();
        QObject::disconnect(told);
        return seen;
    }

    ChosenPorts devices{simulatedPorts};
    CommandedPortFactory commandedPorts{devices, plotter};
    DrawingWindow drawing{machine, plotter, drawingHooksFor(form, [this] { return clock.now(); })};
};

// The headless program's end time of the run from `record`, the head at the plotter's start,
// which is the plot's origin.
std::int64_t headlessEndMs(const QString& plotFile, int record) {
    QProcess sim;
    sim.start(QStringLiteral(STEPTRACE_SIM),
              {QStringLiteral("--run"), QStringLiteral("--from-record"), QString::number(record),
               plotFile});
    EXPECT_TRUE(sim.waitForFinished(60000));
    for (const QByteArray& line : sim.readAllStandardOutput().split('\n')) {
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        if (event.value(QStringLiteral("event")).toString() == QStringLiteral("end")) {
            return event.value(QStringLiteral("t")).toInteger();
        }
    }
    ADD_FAILURE() << "no end event";
    return -1;
}

class FromRecordAt : public FromRecordView, public ::testing::WithParamInterface<int> {};

// Before any run the head is at the plot's origin: the travel goes from there to where the
// uninterrupted run started the record, and the time is the headless run's from that record.
TEST_P(FromRecordAt, TheTravelEndsWhereTheFullRunStartsTheRecord) {
    const int record = GetParam();
    const QString path = load(kPlot);
    const Reference reference = headlessRun(path, record);
    ASSERT_TRUE(showActive(form));
    const Seen seen = openDialogAt(record);

    ASSERT_TRUE(seen.travel.has_value());
    EXPECT_EQ(seen.travel->p1(), QPointF(plotter.x(), plotter.y()));
    EXPECT_EQ(seen.travel->p2(), QPointF(reference.fromX, reference.fromY));
    const std::int64_t endMs = headlessEndMs(path, record);
    EXPECT_EQ(seen.durationMs, endMs);
    EXPECT_EQ(seen.figure,
              QStringLiteral("From record %1: %2").arg(record).arg(formatDuration(endMs)));
    EXPECT_EQ(seen.doneVertices > 1, record > 1);
    EXPECT_TRUE(bus.writes().empty());  // the window only looked
}

INSTANTIATE_TEST_SUITE_P(Records, FromRecordAt, ::testing::Values(1, 2, 3, 5, 6));

// Paused mid-plot: the travel starts at the head; closing the dialog brings back the whole
// plot's preview and changes nothing of the run.
TEST_F(FromRecordView, ClosingTheDialogShowsTheWholePlotAgain) {
    const QString path = load(kPlot);
    const Reference reference = headlessRun(path, 5);
    ASSERT_TRUE(waitUntil([this] { return drawing.preview().result().has_value(); }, 10000));
    const std::vector<PathVertex> whole = drawing.View->previewPath();
    ASSERT_TRUE(showActive(form));
    form.Button1->click();
    timeline.runBefore(reference.writes[5].time + 1);
    form.PauseButton->click();
    ASSERT_TRUE(form.runPaused());
    const std::size_t writes = bus.writeCount();

    const Seen seen = openDialogAt(5);
    ASSERT_TRUE(seen.travel.has_value());
    EXPECT_EQ(seen.travel->p1(), QPointF(plotter.x(), plotter.y()));
    EXPECT_EQ(seen.travel->p2(), QPointF(reference.fromX, reference.fromY));
    EXPECT_TRUE(seen.figure.startsWith(QStringLiteral("From record 5: ")));

    EXPECT_FALSE(drawing.View->travelLine().has_value());
    EXPECT_TRUE(drawing.View->donePath().empty());
    EXPECT_TRUE(drawing.Figures->FromRecord->isHidden());
    EXPECT_EQ(drawing.View->previewPath(), whole);
    EXPECT_TRUE(form.runPaused());
    EXPECT_EQ(bus.writeCount(), writes);
}

// After a stop, a start from a record: while it goes on, the view shows its travel and the rest
// of the plot, not the preview worked out from the stopped head, and the progress counts from
// the record, through the travel, on the run's own timeline, to the plot's end.
TEST_F(FromRecordView, TheRunFromARecordShowsItsOwnPreviewAndProgress) {
    const QString path = load(kPlot);
    const Reference reference = headlessRun(path, 5);
    ASSERT_TRUE(waitUntil([this] { return drawing.preview().result().has_value(); }, 10000));
    ASSERT_TRUE(showActive(form));
    form.Button1->click();
    timeline.runBefore(reference.writes[5].time + 1);
    form.Button3->click();
    const QPointF stoppedAt(plotter.x(), plotter.y());
    std::optional<FromRecordPreview> started;
    QObject::connect(&form, &TForm1::runStartedFromRecord, &drawing,
                     [&started](const FromRecordPreview& p) { started = p; });
    chosenRecord = 5;
    form.FromRecordButton->click();
    ASSERT_TRUE(started.has_value());
    const std::int64_t startMs = clock.now();
    drawing.refresh();

    ASSERT_TRUE(drawing.View->travelLine().has_value());
    EXPECT_EQ(drawing.View->travelLine()->p1(), stoppedAt);
    EXPECT_EQ(drawing.View->travelLine()->p2(), QPointF(reference.fromX, reference.fromY));
    EXPECT_EQ(drawing.View->previewPath().front().x, reference.fromX);
    EXPECT_EQ(drawing.View->previewPath().back().x, reference.endX);
    EXPECT_EQ(drawing.View->previewPath().back().y, reference.endY);
    EXPECT_EQ(drawing.Figures->Progress->text(), QStringLiteral("record 5 of 6"));
    EXPECT_EQ(drawing.Figures->TimeLeft->text(), formatDuration(started->durationMs));

    // Halfway: the share of the run's own time.
    const std::int64_t halfMs = started->durationMs / 2;
    timeline.runBefore(startMs + halfMs);
    drawing.refresh();
    EXPECT_NEAR(drawing.Figures->ProgressBar->value(),
                static_cast<double>(clock.now() - startMs) * 1000 / started->durationMs, 20);

    runToEnd();
    drawing.refresh();
    EXPECT_EQ(drawing.Figures->Progress->text(), QStringLiteral("record 6 of 6"));
    EXPECT_EQ(drawing.Figures->TimeLeft->text(), formatDuration(0));
    // The preview starts the axes afresh; the waits the stop left on them shift the run by
    // less than one tick interval.
    EXPECT_NEAR(clock.now() - startMs, started->durationMs, 20);
}

}  // namespace
}  // namespace steptrace::ui::test
