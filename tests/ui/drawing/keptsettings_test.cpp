// The settings kept between starts: written by one program's windows, read back by the next
// one's, through a settings file in a folder of the test's own.
#include "ui/drawing/keptsettings.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QSpinBox>
#include <QToolButton>
#include <memory>
#include <string>

#include "ui/drawing/drawingfixture.h"

namespace steptrace::ui::test {
namespace {

// Checks that settings survive a restart by playing two program starts within one test. The first
// set of windows is changed by hand, gathered with keptFrom and written to an INI file; readKept
// and restoreKept then carry the values into a second set of windows on a fresh machine and
// plotter. A start with no file yet has to leave the defaults alone. The recent files list is
// tested separately, with a table of load sequences.
class KeptSettingsTest : public DrawingFixture {
protected:
    QString settingsFile() const { return dir.filePath(QStringLiteral("kept.conf")); }
};

TEST_F(KeptSettingsTest, WhatOneStartKeepsTheNextOneGets) {
    drawing.Settings->PenSettle->setValue(120);
    drawing.Settings->DirSetup->setValue(5);
    applyGeometry({5000, 4000, 100, 200});
    // The values must have reached the machine before they are kept, or the comparisons after the
    // restart would prove nothing.
    ASSERT_EQ(machine.settings.pen_settle_ms, 120);
    ASSERT_EQ(machine.settings.dir_setup_us, 5);
    load("PD+3,+4;");
    load("PU+5,+5;");
    const QString first = dir.filePath(QStringLiteral("plot0.mind"));
    const QString second = dir.filePath(QStringLiteral("plot1.mind"));
    // The file loaded last comes first, so the expected order is the reverse of the load order.
    ASSERT_EQ(form.recentFiles(), (QStringList{second, first}));
    drawing.setGeometry(700, 50, 600, 500);
    {
        // The inner scope matters: QSettings writes its pending changes at the latest when it is
        // destroyed, so the file is complete before the next start opens it.
        QSettings settings(settingsFile(), QSettings::IniFormat);
        writeKept(settings, keptFrom(form, drawing, plotter, machine));
    }

    // The next start: new windows on a new plotter.
    Machine nextMachine;
    // The plotter, bus and ports are declared before the windows that work on them, so they are
    // destroyed after those windows.
    PlotterModel nextPlotter;
    SimulatedBus nextBus;
    SimulatedPortFactory nextPorts(nextBus);
    TForm1 nextForm(nextMachine, {clock.createTimer(), clock.createTimer(), clock.createTimer()},
                    nextPorts);
    DrawingWindow nextDrawing(nextMachine, nextPlotter, drawingHooksFor(nextForm));
    const QSettings settings(settingsFile(), QSettings::IniFormat);
    const KeptSettings kept = readKept(settings);
    // Only the windows are passed in, so the new machine and plotter can get their values through
    // them alone. The checks below look at both ends: the model and the box that shows it.
    restoreKept(kept, nextForm, nextDrawing);

    EXPECT_EQ(nextPlotter.geometry(), (PlotterGeometry{5000, 4000, 100, 200}));
    EXPECT_EQ(nextDrawing.Settings->geometry(), nextPlotter.geometry());
    EXPECT_EQ(nextMachine.settings.pen_settle_ms, 120);
    EXPECT_EQ(nextDrawing.Settings->penSettleMs(), 120);
    // The restored value has to be in force already, not left in the box as a change still to be
    // applied.
    EXPECT_FALSE(nextDrawing.Settings->pending(nextDrawing.Settings->PenSettle));
    EXPECT_EQ(nextMachine.settings.dir_setup_us, 5);
    EXPECT_FALSE(nextDrawing.Settings->pending(nextDrawing.Settings->DirSetup));
    EXPECT_EQ(nextForm.recentFiles(), (QStringList{second, first}));
    EXPECT_EQ(nextForm.plotFolder(), dir.path());
    // Comparing the whole struct catches a member that was lost on the way through the file but
    // has no check of its own above. It relies on the first windows being unchanged since they
    // were kept.
    EXPECT_EQ(kept, keptFrom(form, drawing, plotter, machine));
    // The speed and the port are not kept: the activation reset sets them at every start.
    for (const QString& key : settings.allKeys()) {
        EXPECT_FALSE(key.contains(QStringLiteral("speed"), Qt::CaseInsensitive))
            << key.toStdString();
        EXPECT_FALSE(key.contains(QStringLiteral("port"), Qt::CaseInsensitive))
            << key.toStdString();
    }
    // The "Recent" menu loads a file as "Load file" does.
    const QList<QAction*> items = nextForm.RecentButton->menu()->actions();
    // The menu follows the list, newest first; the size is asserted because the entries are
    // indexed below.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), second);
    // A load waits for the window to be active, so the form is shown before the menu entry is
    // triggered.
    ASSERT_TRUE(showActive(nextForm));
    items[0]->trigger();
    EXPECT_EQ(nextForm.loadedFile(), QStringLiteral("plot1.mind"));
    // plot1.mind holds the single record PU+5,+5; so the count shown is 1.
    EXPECT_EQ(nextForm.Label9->text(), QStringLiteral("1"));
}

TEST_F(KeptSettingsTest, AFirstStartKeepsThePlottersOwnSettings) {
    // Nothing has written this file, so the settings have no keys and readKept has to cope with
    // that.
    const QSettings settings(settingsFile(), QSettings::IniFormat);
    const KeptSettings kept = readKept(settings);
    EXPECT_FALSE(kept.plotter.has_value());
    EXPECT_TRUE(kept.recentFiles.isEmpty());
    restoreKept(kept, form, drawing);
    EXPECT_EQ(plotter.geometry(), PlotterGeometry{});
    EXPECT_EQ(machine.settings.pen_settle_ms, kDefaultPenSettleMs);
    EXPECT_EQ(machine.settings.dir_setup_us, 0);
    EXPECT_FALSE(form.RecentButton->isEnabled());
}

struct RecentCase {
    const char* name;
    int loads;     // files plot0 … plot<loads-1>, loaded in order
    int reloaded;  // then this one again; -1: none
    // The number of the plot file that should head the list.
    int expectedFirst;
    int expectedCount;
};

class RecentFilesTest : public DrawingFixture, public ::testing::WithParamInterface<RecentCase> {};

// Newest first, each file once, at most TForm1::kRecentFiles.
TEST_P(RecentFilesTest, KeepsTheNewestOnceEach) {
    // The plots all have the same text, so only their paths tell them apart in the list.
    for (int i = 0; i < GetParam().loads; ++i) loadWithoutWaiting("PD+3,+4;");
    if (GetParam().reloaded >= 0) {
        // The answer has to be queued before the trigger, which asks for a file name.
        dialogAnswers.push_back(
            dir.filePath(QStringLiteral("plot%1.mind").arg(GetParam().reloaded)));
        form.Loadfile1->trigger();
    }
    QStringList recent = form.recentFiles();
    ASSERT_EQ(recent.size(), GetParam().expectedCount);
    EXPECT_EQ(recent.first(),
              dir.filePath(QStringLiteral("plot%1.mind").arg(GetParam().expectedFirst)));
    // removeDuplicates returns how many entries it removed, so 0 means that each path stood there
    // once. It changes the list, which is why recent is a copy that is not const.
    EXPECT_EQ(recent.removeDuplicates(), 0);
    EXPECT_EQ(form.RecentButton->menu()->actions().size(), GetParam().expectedCount);
}

// In the second case loading 0, 1, 2 gives the list 2, 1, 0; loading 0 again moves it to the
// front, 0, 2, 1, and the count stays 3. In the third, ten loads leave 9 down to 2, the two oldest
// having dropped out.
INSTANTIATE_TEST_SUITE_P(Loads, RecentFilesTest,
                         ::testing::Values(RecentCase{"One", 1, -1, 0, 1},
                                           RecentCase{"ReloadedMovesToTheFront", 3, 0, 0, 3},
                                           RecentCase{"AtMostEight", 10, -1, 9, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace steptrace::ui::test
