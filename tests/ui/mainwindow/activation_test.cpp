// The activation reset: once per run, at the window's first activation.
#include <gtest/gtest.h>

#include <QAction>

#include "ui/mainwindow/formfixture.h"
#include "ui/uitestsupport.h"

namespace steptrace::ui::test {
namespace {

using ActivationTest = FormFixture;

TEST_F(ActivationTest, SettingsStayZeroUntilTheWindowIsActive) {
    // The fixture has built the form on this machine but not shown it, so these values also prove
    // that construction alone sets nothing.
    EXPECT_EQ(machine.settings.port_base, 0);
    EXPECT_EQ(machine.settings.speed_factor, 0.0);
    EXPECT_EQ(machine.settings.tick_multiplier, 0);
}

TEST_F(ActivationTest, FirstActivationResetsTheSettings) {
    ASSERT_TRUE(showActive(form));
    EXPECT_EQ(machine.settings.port_base, 0x378);
    EXPECT_EQ(machine.settings.speed_factor, 1.0);
    EXPECT_EQ(machine.settings.tick_multiplier, 1);
}

TEST_F(ActivationTest, LaterActivationsKeepTheChosenSettings) {
    ASSERT_TRUE(showActive(form));
    // Both choices differ from what the reset writes, 0x3BC against 0x378 and 1.8 against 1.0, so
    // a second reset would show in the checks at the end.
    form.N3BC1->trigger();
    form.Low1->trigger();
    // Another window has to take the activation first; otherwise activating the form again would
    // change nothing and the test would prove nothing.
    QWidget other;
    ASSERT_TRUE(showActive(other));
    ASSERT_FALSE(form.isActiveWindow());
    form.activateWindow();
    ASSERT_TRUE(waitUntil([this] { return form.isActiveWindow(); }));
    EXPECT_EQ(machine.settings.port_base, 0x3BC);
    EXPECT_EQ(machine.settings.speed_factor, 1.8);
}

TEST_F(ActivationTest, LoadedRecordsAndDisplaysAreLeftAlone) {
    // The cursor picks the record that atCursor() returns, so it is set before the record is
    // filled.
    machine.plot.table.cursor = {1, 1};
    machine.plot.table.atCursor()->Xsteps = 7;
    machine.plot.direction_log = "2,";
    ASSERT_TRUE(showActive(form));
    EXPECT_EQ(machine.plot.table.atCursor()->Xsteps, 7);
    EXPECT_EQ(machine.plot.direction_log, "2,");
    EXPECT_EQ(form.Label9->text(), QStringLiteral("Label9"));
}

}  // namespace
}  // namespace steptrace::ui::test
