// What the drawing window says of the plot it shows: the loaded file in its title, in the view's
// caption whether the last run was stopped or ran to its end, the caption shortened to fit.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolTip>
#include <string>

#include "ui/drawing/drawingfigures.h"
#include "ui/drawing/drawingfixture.h"
#include "ui/drawing/drawingview.h"

namespace steptrace::ui::test {
namespace {

using DrawingTextsTest = DrawingFixture;

TEST_F(DrawingTextsTest, TheTitleNamesTheLoadedFile) {
    EXPECT_EQ(drawing.windowTitle(), QStringLiteral("Steptrace \u2014 Drawing"));
    load("PD+30,+40;");
    // The fixture names its first file plot0.mind.
    EXPECT_EQ(drawing.windowTitle(), QStringLiteral("Steptrace \u2014 Drawing \u2014 plot0.mind"));
    load("PU+5,+5;");
    EXPECT_EQ(drawing.windowTitle(), QStringLiteral("Steptrace \u2014 Drawing \u2014 plot1.mind"));
}

struct EndCase {
    const char* name;
    bool pressStop;
    const char* captionEnd;
};

class RunEndCaptionTest : public DrawingFixture, public ::testing::WithParamInterface<EndCase> {};

// A square of four 100-step strokes: some five seconds at speed 1.0.
TEST_P(RunEndCaptionTest, SaysHowTheRunEnded) {
    load("PD+100,+0;PD+0,+100;PD-100,+0;PD+0,-100;");
    form.Button1->click();
    runUntil(1200);
    ASSERT_TRUE(drawing.drawingRun());
    if (GetParam().pressStop) form.Button3->click();
    runUntil(10'000);
    EXPECT_FALSE(drawing.drawingRun());
    EXPECT_TRUE(drawing.View->caption().endsWith(QString::fromUtf8(GetParam().captionEnd)))
        << drawing.View->caption().toStdString();

    // A new run, once the preview from where the last one ended is ready, says neither until
    // it ends.
    ASSERT_TRUE(waitUntil([this] { return previewReady(); }, 20000));
    form.Button1->click();
    EXPECT_TRUE(drawing.View->caption().endsWith(QStringLiteral("drawing")))
        << drawing.View->caption().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ends, RunEndCaptionTest,
                         ::testing::Values(EndCase{"Stop", true, "\u00b7 stopped"},
                                           EndCase{"ToItsEnd", false, "\u00b7 run ended"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CaptionCase {
    const char* name;
    int viewWidth;  // pixels
    bool whole;     // the caption shows whole
};

class ShortenedCaptionTest : public ::testing::TestWithParam<CaptionCase> {};

// A caption wider than the view is shortened in the middle, never cut at its end, and the tip
// over it gives it whole.
TEST_P(ShortenedCaptionTest, FitsTheViewAndTheTipGivesItWhole) {
    const QString caption =
        QStringLiteral("Imported drawing a-drawing-with-a-long-name.svg \u00b7 not loaded");
    DrawingView view;
    view.resize(GetParam().viewWidth, 300);
    view.setCaption(caption);
    view.show();
    const QString shown = view.shownCaption();
    EXPECT_LE(view.fontMetrics().horizontalAdvance(shown), GetParam().viewWidth - 16);
    if (GetParam().whole) {
        EXPECT_EQ(shown, caption);
        return;
    }
    ASSERT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    const qsizetype cut = shown.indexOf(QChar(0x2026));
    EXPECT_GT(cut, 0) << shown.toStdString();
    EXPECT_TRUE(caption.startsWith(shown.left(cut))) << shown.toStdString();
    EXPECT_TRUE(caption.endsWith(shown.mid(cut + 1))) << shown.toStdString();
    EXPECT_FALSE(shown.mid(cut + 1).isEmpty()) << "the end of the caption shows";

    const QPoint overCaption(20, 14);
    QHelpEvent tip(QEvent::ToolTip, overCaption, view.mapToGlobal(overCaption));
    QApplication::sendEvent(&view, &tip);
    EXPECT_EQ(QToolTip::text(), caption);
    QToolTip::hideText();
}

INSTANTIATE_TEST_SUITE_P(Widths, ShortenedCaptionTest,
                         ::testing::Values(CaptionCase{"Wide", 700, true},
                                           CaptionCase{"Narrow", 200, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PriorityCase {
    const char* name;
    PriorityStatus priority;
    const char* words;  // how the Timing row ends
};

class TimingPriorityTest : public ::testing::TestWithParam<PriorityCase> {};

// The Timing row ends with the priority the run has when the report is read.
TEST_P(TimingPriorityTest, TheTimingRowSaysThePriorityInWords) {
    DrawingFigures figures;
    TimingReport report;
    report.ticks = 100;
    report.priority = GetParam().priority;
    figures.showTiming(report);
    EXPECT_TRUE(figures.Timing->text().endsWith(QString::fromUtf8(GetParam().words)))
        << figures.Timing->text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Grants, TimingPriorityTest,
    ::testing::Values(PriorityCase{"Direct",
                                   {SCHED_FIFO, 10, GrantedBy::Direct, ""},
                                   "\u00b7 real-time priority 10"},
                      PriorityCase{"RealtimeKit",
                                   {SCHED_RR, 8, GrantedBy::RealtimeKit, ""},
                                   "\u00b7 real-time priority 8 from RealtimeKit"},
                      PriorityCase{"None",
                                   {SCHED_OTHER, 0, GrantedBy::None, "No real-time priority: why"},
                                   "\u00b7 ordinary priority"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace steptrace::ui::test
