// The drawing window's "Pen settle": pending until "Apply", then the wait of every resume.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/drawing/drawingwindow.h"
#include "ui/drawing/drawingwiring.h"
#include "ui/mainwindow/resumefixture.h"

namespace steptrace::ui::test {
namespace {

// Diagonals, single-axis moves and a pen-up move: writes on both sides of the pause.
const std::string kPlot = "PD+30,+30;PD+25,+0;PU+0,-18;PD+12,+20;PD-14,-14;";

class PenSettleTest : public ResumeFixture, public ::testing::WithParamInterface<int> {
protected:
    DrawingWindow drawing{machine, plotter, drawingHooksFor(form, [this] { return clock.now(); })};
};

// Pausing at `atMs` for `lastsMs`: the uninterrupted run's writes before the pause, the pen
// lifted, the pen lowered at the resume, then every later write `lastsMs + settleMs` late.
TEST_P(PenSettleTest, TheAppliedTimeIsTheWaitAfterTheResumeLowersThePen) {
    const int settleMs = GetParam();
    const QString path = load(kPlot);
    const Reference reference = headlessRun(path, 1);
    drawing.Settings->PenSettle->setValue(settleMs);
    EXPECT_EQ(drawing.Settings->pending(drawing.Settings->PenSettle),
              settleMs != kDefaultPenSettleMs);
    EXPECT_EQ(machine.settings.pen_settle_ms, kDefaultPenSettleMs);  // not before "Apply"
    drawing.Settings->Apply->click();
    EXPECT_FALSE(drawing.Settings->pending(drawing.Settings->PenSettle));
    ASSERT_EQ(machine.settings.pen_settle_ms, settleMs);

    const std::int64_t atMs = reference.writes[3].time + 1;
    const std::int64_t lastsMs = 250;
    ASSERT_TRUE(showActive(form));
    form.Button1->click();
    timeline.runBefore(atMs);
    form.PauseButton->click();
    ASSERT_TRUE(form.runPaused());
    timeline.runBefore(atMs + lastsMs);
    form.PauseButton->click();
    ASSERT_FALSE(form.runPaused());
    runToEnd();

    std::vector<PortWrite> expected;
    std::size_t next = 0;
    for (; reference.writes[next].time < atMs; ++next) expected.push_back(reference.writes[next]);
    const std::uint16_t last = reference.writes[next - 1].value;
    expected.push_back({atMs, kDataRegister, static_cast<std::uint16_t>(last | 16)});
    expected.push_back({atMs + lastsMs, kDataRegister, last});
    for (; next < reference.writes.size(); ++next) {
        const PortWrite& write = reference.writes[next];
        expected.push_back({write.time + lastsMs + settleMs, kDataRegister, write.value});
    }
    EXPECT_EQ(bus.writes(), expected);
    EXPECT_EQ(plotter.penDownSteps(), reference.penDownSteps);
}

INSTANTIATE_TEST_SUITE_P(SettleTimes, PenSettleTest, ::testing::Values(0, 400, 2000));

}  // namespace
}  // namespace steptrace::ui::test
