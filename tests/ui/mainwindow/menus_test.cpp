// The main menu's structure and the commands that change the machine settings.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <string>
#include <vector>

#include "ui/mainwindow/formfixture.h"

namespace steptrace::ui::test {
namespace {

using MenuTest = FormFixture;

struct MenuItem {
    const char* name;     // the action's object name
    const char* caption;  // with its access letter
    const char* shortcut;
};
struct MenuCase {
    const char* title;
    std::vector<MenuItem> items;
};

// The designed items keep their captions and carry no shortcut; the program adds keyboard ways
// to what the status bar's icons offer, and the speed 1.0 by its name.
TEST_F(MenuTest, MenusAndItemsCarryTheirAccessLetters) {
    const std::vector<MenuCase> expected = {
        {"&File",
         {{"Loadfile1", "&Load file", ""},
          {"RecentMenuAction", "&Recent plot files", ""},
          {"DrawingAction", "&Drawing window", "Ctrl+D"},
          {"Exit1", "&Exit", ""}}},
        {"&Port setting",
         {{"N3781", "&378", ""},
          {"N3BC1", "3&BC", ""},
          {"N2781", "&278", ""},
          {"N2681", "2&68", ""}}},
        {"&Speed Setting",
         {{"high1", "&high", ""},
          {"medium1", "&medium", ""},
          {"Low1", "&slow", ""},
          {"normal1", "&normal", ""}}},
    };
    const QList<QAction*> menus = form.menuBar()->actions();
    ASSERT_EQ(menus.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t m = 0; m < expected.size(); ++m) {
        SCOPED_TRACE(expected[m].title);
        EXPECT_EQ(menus[m]->text(), QString::fromLatin1(expected[m].title));
        QList<QAction*> items = menus[m]->menu()->actions();
        items.removeIf([](const QAction* item) { return item->isSeparator(); });
        ASSERT_EQ(items.size(), static_cast<qsizetype>(expected[m].items.size()));
        for (qsizetype i = 0; i < items.size(); ++i) {
            const MenuItem& item = expected[m].items[static_cast<std::size_t>(i)];
            EXPECT_EQ(items[i]->objectName(), QString::fromLatin1(item.name));
            EXPECT_EQ(items[i]->text(), QString::fromLatin1(item.caption));
            EXPECT_EQ(items[i]->shortcut().toString(), QString::fromLatin1(item.shortcut));
            // Only the speed items carry a check mark: the one of the speed in force.
            EXPECT_EQ(items[i]->isCheckable(), menus[m]->menu() == form.SpeedSetting1);
        }
    }
}

struct PortCase {
    const char* item;
    std::uint16_t port_base;
};

class PortCommandTest : public FormFixture, public ::testing::WithParamInterface<PortCase> {};

TEST_P(PortCommandTest, SetsThePortBaseOnly) {
    machine.settings.activationReset();
    machine.settings.port_base = 0x100;
    form.findChild<QAction*>(QString::fromLatin1(GetParam().item))->trigger();
    EXPECT_EQ(machine.settings.port_base, GetParam().port_base);
    EXPECT_EQ(machine.settings.speed_factor, 1.0);
    EXPECT_EQ(machine.settings.tick_multiplier, 1);
}

INSTANTIATE_TEST_SUITE_P(Items, PortCommandTest,
                         ::testing::Values(PortCase{"N3781", 0x378}, PortCase{"N3BC1", 0x3BC},
                                           PortCase{"N2781", 0x278}, PortCase{"N2681", 0x268}),
                         [](const auto& info) { return std::string(info.param.item); });

struct SpeedCase {
    const char* item;
    double speed_factor;
};

class SpeedCommandTest : public FormFixture, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedCommandTest, SetsTheSpeedFactorOnly) {
    machine.settings.activationReset();
    form.findChild<QAction*>(QString::fromLatin1(GetParam().item))->trigger();
    EXPECT_EQ(machine.settings.speed_factor, GetParam().speed_factor);
    EXPECT_EQ(machine.settings.port_base, 0x378);
    EXPECT_EQ(machine.settings.tick_multiplier, 1);
}

INSTANTIATE_TEST_SUITE_P(Items, SpeedCommandTest,
                         ::testing::Values(SpeedCase{"high1", 0.6}, SpeedCase{"medium1", 1.2},
                                           SpeedCase{"Low1", 1.8}, SpeedCase{"normal1", 1.0}),
                         [](const auto& info) { return std::string(info.param.item); });

TEST_F(MenuTest, ExitEndsTheMessageLoop) {
    QTimer::singleShot(0, form.Exit1, &QAction::trigger);
    // Should Exit not end the loop, this ends it with another code; tied to the window, so it
    // cannot end the loop of a later test.
    QTimer::singleShot(5000, &form, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QApplication::exec(), 0);
}

}  // namespace
}  // namespace steptrace::ui::test
