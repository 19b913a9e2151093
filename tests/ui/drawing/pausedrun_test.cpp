// A paused run is a run: the drawing window keeps drawing it, keeps its preview, and locks what
// a run locks; the main window asks before a load drops it.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/drawing/drawingwindow.h"
#include "ui/drawing/drawingwiring.h"
#include "ui/mainwindow/resumefixture.h"

namespace steptrace::ui::test {
namespace {

// Diagonals, single-axis moves and a pen-up move: a head that moves on both sides of the pause.
const std::string kPlot = "PD+30,+30;PD+25,+0;PU+0,-18;PD+12,+20;PD-14,-14;";

class PausedRun : public ResumeFixture {
protected:
    PausedRun() { connectDrawingWindow(form, drawing, commandedPorts); }

    // Loads the plot, waits for its preview, runs it to the middle and pauses it there.
    Reference pauseMidway() {
        const QString path = load(kPlot);
        const Reference reference = headlessRun(path, 1);
        EXPECT_TRUE(waitUntil([this] { return drawing.preview().result().has_value(); }, 10000));
        wholePreview = drawing.View->previewPath();
        EXPECT_TRUE(showActive(form));
        form.Button1->click();
        timeline.runBefore(reference.writes[reference.writes.size() / 2].time);
        form.PauseButton->click();
        EXPECT_TRUE(form.runPaused());
        pausedAt = {plotter.x(), plotter.y()};
        return reference;
    }

    ChosenPorts devices{simulatedPorts};
    CommandedPortFactory commandedPorts{devices, plotter};
    DrawingWindow drawing{machine, plotter, drawingHooksFor(form, [this] { return clock.now(); })};
    std::vector<PathVertex> wholePreview;
    QPoint pausedAt;
};

// While paused: the caption says so, the preview stays the whole plot's (not one computed from
// the paused head), and the settings, "Home" and the import are locked. After the resume the
// trail goes on to the uninterrupted run's end and the progress reaches the last record.
TEST_F(PausedRun, StaysARunUntilItEnds) {
    const Reference reference = pauseMidway();
    for (int look = 0; look < 5; ++look) {
        QTest::qWait(2 *
                     DrawingWindow::kRefreshIntervalMs);  // the window's own looks, in real time
        drawing.refresh();
    }
    EXPECT_TRUE(drawing.drawingRun());
    EXPECT_TRUE(drawing.View->caption().endsWith(QStringLiteral(" \u00b7 paused")))
        << drawing.View->caption().toStdString();
    EXPECT_FALSE(drawing.preview().computing());
    EXPECT_EQ(drawing.View->previewPath(), wholePreview);
    EXPECT_FALSE(drawing.Settings->isEnabled());
    EXPECT_FALSE(drawing.ImportButton->isEnabled());
    drawing.home();  // as "Home" asks, were it not locked
    drawing.applySettings();
    EXPECT_EQ(QPoint(plotter.x(), plotter.y()), pausedAt);
    const std::size_t trailWhilePaused = drawing.View->trail().size();

    form.PauseButton->click();
    ASSERT_FALSE(form.runPaused());
    runToEnd();
    drawing.refresh();

    EXPECT_GT(drawing.View->trail().size(), trailWhilePaused);
    EXPECT_EQ(drawing.View->trail().back().x, reference.endX);
    EXPECT_EQ(drawing.View->trail().back().y, reference.endY);
    EXPECT_EQ(plotter.x(), reference.endX);
    EXPECT_EQ(plotter.y(), reference.endY);
    EXPECT_EQ(drawing.Figures->Progress->text(), QStringLiteral("record 5 of 5"));
    EXPECT_TRUE(drawing.View->caption().contains(QStringLiteral("run ended")));
}

// "Load file" while paused asks first, as it does during a run. Declined, the run stays paused
// and goes on at the resume to its end; accepted, the load ends it.
class LoadWhilePaused : public PausedRun, public ::testing::WithParamInterface<bool> {};

TEST_P(LoadWhilePaused, AsksFirst) {
    const Reference reference = pauseMidway();
    confirmAnswer = GetParam();
    load(kPlot);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(form.runPaused(), !confirmAnswer);
    if (confirmAnswer) {
        EXPECT_FALSE(form.plotRunning());
        EXPECT_FALSE(drawing.drawingRun());
        return;
    }
    form.PauseButton->click();
    runToEnd();
    EXPECT_EQ(plotter.x(), reference.endX);
    EXPECT_EQ(plotter.y(), reference.endY);
}

INSTANTIATE_TEST_SUITE_P(Answers, LoadWhilePaused, ::testing::Bool());

}  // namespace
}  // namespace steptrace::ui::test
