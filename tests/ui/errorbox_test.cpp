// The real error box: stop icon, one OK button, modal, with ticks going on underneath.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "formfixture.h"
#include "uitestsupport.h"

namespace steptrace::ui::test {
namespace {

TEST(ErrorBoxTest, ContentAppliesTheFullStopRuleAndTheProgramTitle) {
    const ErrorBoxContent content = errorBoxFor("File not found");
    EXPECT_EQ(content.text, QStringLiteral("File not found."));
    EXPECT_EQ(content.caption, QStringLiteral("ui_tests"));
}

TEST(ErrorBoxTest, IsAModalStopBoxWithOneOkWhileTicksGoOn) {
    QWidget parent;
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    // These ticks fire only while an event loop runs. showErrorBox returns only after the box is
    // closed, so ticks counted meanwhile prove that the box keeps serving timers.
    tick.start(5);

    struct Seen {
        bool shown = false;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString text, caption;
        qsizetype buttons = 0;
        bool okButton = false;
        bool modal = false;
        int ticksWhileShown = 0;
    } seen;
    // Looks at the box once it is up, then presses OK.
    QTimer inspect;
    // Runs inside the box's own event loop. The first look that finds the box only marks it as
    // shown and sets the tick count back to zero, so ticks from before it came up don't count.
    // Later looks wait for three ticks, then record everything before the click, because OK ends
    // the box.
    QObject::connect(&inspect, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        if (!seen.shown) {
            seen.shown = true;
            ticks = 0;
            return;
        }
        if (ticks < 3) return;
        seen.icon = box->icon();
        seen.text = box->text();
        seen.caption = box->windowTitle();
        seen.buttons = box->buttons().size();
        seen.okButton = box->button(QMessageBox::Ok) != nullptr;
        seen.modal = box->isModal();
        seen.ticksWhileShown = ticks;
        box->button(QMessageBox::Ok)->click();
    });
    inspect.start(10);
    // Keeps the test from hanging: if the inspection never gets to press OK, whatever modal window
    // is up is closed after five seconds, and the checks below fail on the values left unset.
    QTimer::singleShot(5000, [] {
        if (auto* box = QApplication::activeModalWidget()) box->close();
    });

    // Blocks until the box is closed, so the timers above have to be running already.
    showErrorBox(&parent, {QStringLiteral("File not found."), QStringLiteral("Steptrace")});

    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.text, QStringLiteral("File not found."));
    EXPECT_EQ(seen.caption, QStringLiteral("Steptrace"));
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_TRUE(seen.okButton);
    EXPECT_TRUE(seen.modal);
    EXPECT_GE(seen.ticksWhileShown, 3);
}

}  // namespace
}  // namespace steptrace::ui::test
