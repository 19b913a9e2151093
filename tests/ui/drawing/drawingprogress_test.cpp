// What the drawing window says of a run and a plot: the progress bar on the twin's time, the
// record count beside the main window's, and the pen before anything is loaded.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/drawing/drawingfixture.h"

namespace steptrace::ui::test {
namespace {

std::string repeated(const std::string& record, int times) {
    std::string plot;
    for (int i = 0; i < times; ++i) plot += record;
    return plot;
}

struct ProgressCase {
    const char* name;
    std::string plot;
    // Where the run is looked at, as parts of the preview's run time, and the record shown.
    std::vector<std::pair<double, const char*>> looks;
};

class ProgressBarTest : public DrawingFixture,
                        public ::testing::WithParamInterface<ProgressCase> {};

// The run on the virtual clock keeps the twin's time, so the bar shows the run's time since
// "Start plotter" against the preview's run time, also while one long record runs.
TEST_P(ProgressBarTest, ShowsThePartOfThePreviewsRunTimeDone) {
    load(GetParam().plot);
    const std::int64_t runMs = drawing.preview().result()->endMs;
    ASSERT_GT(runMs, 5000);
    EXPECT_EQ(drawing.Figures->ProgressBar->value(), -1) << "no run yet";

    const std::int64_t startMs = clock.now();
    form.Button1->click();
    for (const auto& [part, record] : GetParam().looks) {
        const auto atMs = static_cast<std::int64_t>(part * static_cast<double>(runMs));
        runUntil(startMs + atMs);
        EXPECT_NEAR(drawing.Figures->ProgressBar->value(), atMs * 1000 / runMs, 2) << part;
        EXPECT_EQ(drawing.Figures->Progress->text(), QString::fromUtf8(record)) << part;
    }
    runUntil(startMs + runMs + 1000);
    EXPECT_FALSE(drawing.drawingRun());
    EXPECT_EQ(drawing.Figures->ProgressBar->value(), 1000);
    // The preview of the next run takes the place of the finished one's; the bar stays full.
    ASSERT_TRUE(waitUntil([this] { return previewReady(); }, 20000));
    drawing.refresh();
    EXPECT_EQ(drawing.Figures->ProgressBar->value(), 1000);
    EXPECT_EQ(drawing.Figures->ProgressBar->text(), QStringLiteral("100%"));
}

INSTANTIATE_TEST_SUITE_P(
    Plots, ProgressBarTest,
    ::testing::Values(
        // One record of some ten seconds: the count stands still, the bar moves.
        ProgressCase{"OneLongRecord",
                     "PD+1000,+0;",
                     {{0.1, "record 1 of 1"}, {0.5, "record 1 of 1"}, {0.9, "record 1 of 1"}}},
        // A long record after short ones: the count jumps over most of the plot early, the
        // bar keeps to the time.
        ProgressCase{"ShortRecordsThenALongOne",
                     repeated("PU+10,+0;", 9) + "PD+0,+1000;",
                     {{0.2, "record 10 of 10"}, {0.6, "record 10 of 10"}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct CountCase {
    const char* name;
    int records;
    const char* mainWindowCount;  // Label9: the table positions the plot takes
    const char* drawingRecords;
};

class RecordCountTest : public DrawingFixture, public ::testing::WithParamInterface<CountCase> {};

// A row of the table holds 254 records in positions 0 to 253; position 254 holds none, and
// the next row begins at 255. So n records end at position n + n / 254.
TEST_P(RecordCountTest, AgreesWithTheMainWindowOrNamesTheDifference) {
    load(repeated("PU+1,+0;", GetParam().records));
    EXPECT_EQ(form.Label9->text(), QString::fromUtf8(GetParam().mainWindowCount));
    EXPECT_EQ(drawing.Figures->Records->text(), QString::fromUtf8(GetParam().drawingRecords));
    EXPECT_TRUE(drawing.Figures->Records->toolTip().contains(QStringLiteral("main window")));
}

INSTANTIATE_TEST_SUITE_P(
    Plots, RecordCountTest,
    ::testing::Values(CountCase{"Small", 6, "6", "6"},
                      CountCase{"OneShortOfARow", 253, "253", "253"},
                      CountCase{"AFullRow", 254, "255", "254 in 255 positions"},
                      CountCase{"TheIssuesPlot", 438, "439", "438 in 439 positions"},
                      CountCase{"TwoFullRows", 508, "510", "508 in 510 positions"}),
    [](const auto& info) { return std::string(info.param.name); });

using PenTest = DrawingFixture;

TEST_F(PenTest, ShowsNoPenStateBeforeAPlotIsLoaded) {
    drawing.refresh();
    EXPECT_EQ(drawing.Figures->Pen->text(), QStringLiteral("\u2014"));
    load("PU+10,+0;PD+10,+0;");
    drawing.refresh();
    EXPECT_NE(drawing.Figures->Pen->text(), QStringLiteral("\u2014"));
    form.Button1->click();
    runUntil(clock.now() + 50);
    EXPECT_EQ(drawing.Figures->Pen->text(), QStringLiteral("up"));
}

}  // namespace
}  // namespace steptrace::ui::test
