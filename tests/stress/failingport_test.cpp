// A port device that fails in the middle of a run, on the real-time schedule.
//
// The failure is reported once, in the error box, and the status poll and both axis timers
// stop. The window stays usable with the failing device still in place: a load works, and
// "Start plotter" runs again, reaches the device, fails at its first access and is reported
// once more; after another port base is chosen, a restart runs the plot to its end.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <vector>

#include "stressrig.h"
#include "ui/uitestsupport.h"

namespace steptrace::stress {
namespace {

constexpr std::uint16_t kFailingBase = 0x378;  // the port base after the activation reset
constexpr std::int64_t kGoodWrites = 30;
// Three X-only moves of 20 ticks, each one tick more as a single-axis move: 63 writes at
// 10 ms, longer than the failing device lasts.
constexpr std::string_view kPlot = "PD+20,+0;PU-20,+0;PD+20,+0;";
constexpr std::int64_t kPlotWrites = 63;
constexpr int kQuietMs = 300;   // watched for a second report or a further access
constexpr int kWaitMs = 10000;  // the longest any step may take

TEST(FailingPort, ReportedOnceEverythingStopsAndTheWindowStaysUsable) {
    Machine machine;
    HandlerWatch watch;
    PortLog log(watch, machine.plot.table);
    RecordingPorts ports(log);
    ports.failAt(kFailingBase, kGoodWrites);
    ScheduledWindow window(machine, watch, ports);
    ui::TForm1* const form = &window.form();
    QTemporaryDir dir;
    QStringList answers;
    form->setPlotFileChooser([&]() -> std::optional<QString> { return answers.takeFirst(); });
    std::vector<QString> boxes;
    form->setErrorBox([&](const ui::ErrorBoxContent& box) { boxes.push_back(box.text); });
    const auto load = [&](const QString& name, std::string_view text) {
        const QString path = dir.filePath(name);
        ui::test::writeFile(path, std::string(text));
        answers.push_back(path);
        form->Loadfile1->trigger();
    };
    const auto allStopped = [&] {
        return !window.enabled(kStatusPoll) && !window.enabled(kXAxis) && !window.enabled(kYAxis);
    };
    // What the handlers count, read while none runs.
    const auto read = [&](const std::function<std::int64_t()>& value) {
        std::int64_t read = 0;
        window.exclusive([&] { read = value(); });
        return read;
    };
    const auto writes = [&] { return read([&] { return log.writes; }); };
    const auto attemptsAfterFailure = [&] {
        return read([&] { return ports.attemptsAfterFailure(); });
    };
    const QString report = QStringLiteral("Port access at 0x378 failed (cable pulled)");

    ASSERT_TRUE(ui::test::showActive(*form));
    load(QStringLiteral("first.mind"), kPlot);
    form->Button1->click();
    ASSERT_TRUE(ui::test::waitUntil([&] { return !boxes.empty(); }, kWaitMs));
    ui::test::waitUntil([] { return false; }, kQuietMs);
    EXPECT_EQ(boxes, std::vector<QString>{report});
    EXPECT_TRUE(allStopped());
    EXPECT_EQ(writes(), kGoodWrites);
    EXPECT_EQ(attemptsAfterFailure(), 0);

    // A load needs no port: it works, and it changes the table and the texts.
    load(QStringLiteral("second.mind"), "PU+5,+0;PD+0,-5;");
    EXPECT_EQ(read([&] { return machine.plot.table.end_position; }), 2);
    EXPECT_EQ(form->Label9->text(), QStringLiteral("2"));
    EXPECT_EQ(boxes.size(), 1u);

    // The same device again: the restart fails at its first access, reported once more.
    form->Button1->click();
    ASSERT_TRUE(ui::test::waitUntil([&] { return boxes.size() == 2; }, kWaitMs));
    ui::test::waitUntil([] { return false; }, kQuietMs);
    EXPECT_EQ(boxes, (std::vector<QString>{report, report}));
    EXPECT_TRUE(allStopped());
    EXPECT_EQ(writes(), kGoodWrites);
    EXPECT_EQ(attemptsAfterFailure(), 1);

    // Another base gets a device of its own, and the plot runs to its end.
    form->N3BC1->trigger();
    load(QStringLiteral("third.mind"), kPlot);
    form->Button1->click();
    EXPECT_TRUE(
        ui::test::waitUntil([&] { return writes() == kGoodWrites + kPlotWrites; }, kWaitMs));
    EXPECT_TRUE(ui::test::waitUntil([&] { return !window.enabled(kXAxis); }, kWaitMs));
    EXPECT_EQ(boxes.size(), 2u);
    window.exclusive([&] {
        EXPECT_GT(watch.ticks[kXAxis], 0);
        EXPECT_EQ(watch.overlaps, 0);
        EXPECT_EQ(watch.onGuiThread, 0);
        EXPECT_EQ(watch.offHandlerThread, 0);
    });
}

}  // namespace
}  // namespace steptrace::stress
