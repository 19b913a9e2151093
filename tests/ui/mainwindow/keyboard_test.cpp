// The first screen and the keyboard: what a start with nothing loaded says, and the menu items
// and shortcuts that reach what the status bar's icons offer.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <string>

#include "text/messages.h"
#include "ui/mainwindow/resumefixture.h"
#include "ui/mainwindow/textconv.h"

namespace steptrace::ui::test {
namespace {

const std::string kPlot = "PD+30,+30;PD+25,+0;PU+0,-18;";

using KeyboardTest = ResumeFixture;

// "Start plotter" and "Start from record…" with nothing loaded say what to do, and start
// nothing.
TEST_F(KeyboardTest, NothingLoadedSaysLoadAPlotFileFirst) {
    ASSERT_TRUE(showActive(form));
    int chooserOpened = 0;
    form.setRecordChooser([&](int, int) -> std::optional<int> {
        ++chooserOpened;
        return std::nullopt;
    });
    form.Button1->click();
    form.FromRecordAction->trigger();
    ASSERT_EQ(errorBoxes.size(), 2u);
    for (const ErrorBoxContent& box : errorBoxes) {
        EXPECT_EQ(box.text, toQString(messages::loadPlotFirst()) + QLatin1Char('.'));
    }
    EXPECT_EQ(chooserOpened, 0);
    EXPECT_FALSE(form.plotRunning());
    EXPECT_TRUE(bus.writes().empty());
}

// Ctrl+R opens "Start from record…", Ctrl+D asks for the drawing window, F8 pauses; all three
// are items of "File" as well.
TEST_F(KeyboardTest, ShortcutsReachTheStatusBarsCommands) {
    load(kPlot);
    ASSERT_TRUE(showActive(form));
    int chooserOpened = 0;
    form.setRecordChooser([&](int, int) -> std::optional<int> {
        ++chooserOpened;
        return std::nullopt;
    });
    QSignalSpy drawingAsked(&form, &TForm1::drawingWindowRequested);
    QTest::keyClick(form.windowHandle(), Qt::Key_R, Qt::ControlModifier);
    QTest::keyClick(form.windowHandle(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(chooserOpened, 1);
    EXPECT_EQ(drawingAsked.count(), 1);
    form.DrawingButton->click();
    EXPECT_EQ(drawingAsked.count(), 2);
    const QList<QAction*> items = form.File1->actions();
    for (const QAction* action : {form.PauseAction, form.FromRecordAction, form.DrawingAction}) {
        EXPECT_TRUE(items.contains(action)) << action->text().toStdString();
    }
}

// The recent files are one menu: the status bar's icon opens it, and "File" holds it.
TEST_F(KeyboardTest, RecentFilesAreInTheFileMenu) {
    EXPECT_FALSE(form.RecentMenu->isEnabled());
    const QString path = load(kPlot);
    EXPECT_EQ(form.RecentButton->menu(), form.RecentMenu);
    EXPECT_TRUE(form.File1->actions().contains(form.RecentMenu->menuAction()));
    EXPECT_TRUE(form.RecentMenu->isEnabled());
    ASSERT_EQ(form.RecentMenu->actions().size(), 1);
    EXPECT_EQ(form.RecentMenu->actions().front()->text(), path);
}

}  // namespace
}  // namespace steptrace::ui::test
