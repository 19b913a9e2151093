// Pause, resume and "Start from record…" in the main window, on the virtual clock, against a
// headless run of the same plot as the reference.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "text/messages.h"
#include "ui/mainwindow/resumefixture.h"
#include "ui/mainwindow/textconv.h"

namespace steptrace::ui::test {
namespace {

constexpr std::int32_t kSettle = kDefaultPenSettleMs;

// A plot with diagonals (both axes due on the same ms), single-axis moves, a pen-up move, an
// empty record and a dot.
const std::string kPlot = "PD+30,+30;PD+25,+0;PU+0,-18;PD+0,+0;PD+12,+20;PD-14,-14;";

// What one pause (at `atMs` of the uninterrupted run, lasting `lastsMs`) makes of the
// uninterrupted run's writes: those due before it, the pen lifted over the last byte, the last
// byte back at the resume, and the rest later by the pause and the settle time.
std::vector<PortWrite> withPause(const std::vector<PortWrite>& full, std::int64_t atMs,
                                 std::int64_t lastsMs) {
    std::vector<PortWrite> expected;
    std::size_t next = 0;
    for (; next < full.size() && full[next].time < atMs; ++next) expected.push_back(full[next]);
    const std::uint16_t last = next == 0 ? 0 : full[next - 1].value;
    expected.push_back({atMs, kDataRegister, static_cast<std::uint16_t>(last | 16)});
    expected.push_back({atMs + lastsMs, kDataRegister, last});
    for (; next < full.size(); ++next) {
        expected.push_back({full[next].time + lastsMs + kSettle, kDataRegister, full[next].value});
    }
    return expected;
}

enum class PausePoint { MidRecord, AtARecordStart, OnATie };

class PauseInTheWindow : public ResumeFixture, public ::testing::WithParamInterface<PausePoint> {};

// The button pauses, F8 resumes: exactly one pen-up and one pen-down write more than the
// uninterrupted run, whose path and end the paused run keeps.
TEST_P(PauseInTheWindow, AddsOnePenUpAndOnePenDownWrite) {
    const QString path = load(kPlot);
    const Reference reference = headlessRun(path, 1);
    std::int64_t atMs = 0;
    switch (GetParam()) {
        case PausePoint::MidRecord:
            atMs = reference.writes[3].time + 1;
            break;
        case PausePoint::AtARecordStart:
            atMs = reference.recordStartMs.at(2);
            break;
        case PausePoint::OnATie:
            atMs = reference.writes[0].time;  // the diagonal's first X and Y ticks
            break;
    }
    ASSERT_LT(atMs, reference.writes.back().time);
    const std::int64_t lastsMs = 333;

    ASSERT_TRUE(showActive(form));
    form.Button1->click();
    timeline.runBefore(atMs);
    form.PauseButton->click();
    ASSERT_TRUE(form.runPaused());
    EXPECT_EQ(form.PauseButton->toolTip(), QStringLiteral("Resume (F8)"));
    timeline.runBefore(atMs + lastsMs);
    QTest::keyClick(form.windowHandle(), Qt::Key_F8);
    ASSERT_FALSE(form.runPaused());
    runToEnd();

    EXPECT_EQ(bus.writes(), withPause(reference.writes, atMs, lastsMs));
    EXPECT_EQ(plotter.x(), reference.endX);
    EXPECT_EQ(plotter.y(), reference.endY);
    EXPECT_EQ(plotter.penDownSteps(), reference.penDownSteps);
    EXPECT_TRUE(errorBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Points, PauseInTheWindow,
                         ::testing::Values(PausePoint::MidRecord, PausePoint::AtARecordStart,
                                           PausePoint::OnATie));

TEST_F(ResumeFixture, PauseWithNoRunDoesNothing) {
    load(kPlot);
    form.PauseAction->trigger();
    EXPECT_FALSE(form.runPaused());
    EXPECT_TRUE(bus.writes().empty());
}

// A pause holds the run's timeline, but the status display stays live: a limit switch that
// closes meanwhile shows without the timeline moving on.
TEST_F(ResumeFixture, TheStatusDisplayStaysLiveWhilePaused) {
    load(kPlot);
    ASSERT_TRUE(showActive(form));
    form.Button1->click();
    timeline.runBefore(40);
    form.PauseButton->click();
    ASSERT_TRUE(form.runPaused());
    const std::size_t writes = bus.writes().size();
    // The bus's own status stands in for the plotter's switches: SELECT falls.
    bus.attach(nullptr);
    bus.setStatus(0x6F);
    QTest::qWait(100);  // real time; the virtual clock stands still
    EXPECT_EQ(form.Label7->text(), QStringLiteral("111"));
    EXPECT_EQ(bus.writes().size(), writes);
    bus.attach(&plotter);
}

class FromRecordInTheWindow : public ResumeFixture, public ::testing::WithParamInterface<int> {};

// After a stop, "Start from record…" travels pen up to where the uninterrupted run starts the
// record, then writes what that run writes from there on, later by a constant.
TEST_P(FromRecordInTheWindow, WritesTheUninterruptedRunsBytesFromTheRecordOn) {
    const int record = GetParam();
    const QString path = load(kPlot);
    const Reference reference = headlessRun(path, record);

    // Stop the first run somewhere else, so the travel has a way to go.
    form.Button1->click();
    timeline.runBefore(reference.writes[5].time + 1);
    form.Button3->click();
    const std::size_t before = bus.writeCount();
    const std::int64_t downBefore = plotter.penDownSteps();

    chosenRecord = record;
    form.FromRecordButton->click();
    EXPECT_EQ(recordsOffered, 6);
    runToEnd();

    const std::vector<PortWrite> writes = bus.writes();
    const std::vector<PortWrite> rest(reference.writes.begin() + reference.splitAt,
                                      reference.writes.end());
    ASSERT_GE(writes.size(), before + rest.size());
    const std::vector<PortWrite> tail(writes.end() - rest.size(), writes.end());
    ASSERT_FALSE(rest.empty());
    const std::int64_t shift = tail.front().time - rest.front().time;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        EXPECT_EQ(tail[i].value, rest[i].value) << "write " << i;
        EXPECT_EQ(tail[i].time - rest[i].time, shift) << "write " << i;
    }
    // Every write before the rest, after the stop, is the travel's or the start's: pen up.
    for (std::size_t i = before; i < writes.size() - rest.size(); ++i) {
        EXPECT_TRUE(writes[i].value & 16) << "write " << i;
    }
    EXPECT_EQ(plotter.x(), reference.endX);
    EXPECT_EQ(plotter.y(), reference.endY);
    EXPECT_EQ(plotter.penDownSteps() - downBefore, reference.penDownStepsFrom);
    EXPECT_TRUE(errorBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Records, FromRecordInTheWindow, ::testing::Values(1, 2, 4, 5, 6));

// The dialog proposes the record at which the run was paused.
TEST_F(ResumeFixture, TheDialogProposesThePausedRecord) {
    const QString path = load(kPlot);
    const Reference reference = headlessRun(path, 1);
    form.Button1->click();
    timeline.runBefore(reference.recordStartMs.at(3) + 1);
    form.PauseButton->click();
    chosenRecord = std::nullopt;
    form.FromRecordButton->click();
    EXPECT_EQ(recordProposed, 3);
    EXPECT_TRUE(form.runPaused());
}

// The two buttons take little of the status bar: its two lines still hold the longest port
// notice whole, and the window keeps its size.
TEST_F(ResumeFixture, TheStatusBarStillHoldsTheLongNoticeWhole) {
    ASSERT_TRUE(showActive(form));
    const QSize windowSize = form.size();
    EXPECT_TRUE(form.PauseButton->isVisible());
    EXPECT_TRUE(form.FromRecordButton->isVisible());
    form.PortNotice->setText(toQString(
        messages::simulatedPlotter(0x3BC, messages::systemCallFailed("/dev/parport1", EACCES))));
    QApplication::processEvents();
    EXPECT_LE(form.PortNotice->heightForWidth(form.PortNotice->width()), form.PortNotice->height());
    EXPECT_EQ(form.size(), windowSize);
}

}  // namespace
}  // namespace steptrace::ui::test
