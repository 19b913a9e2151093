// The window on a bare X server (no window manager to activate it): it asks for the focus
// itself when first shown, so the activation reset runs and the status display starts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPushButton>
#include <string>

#include "motion/machine.h"
#include "platform/qt/threadedtimer.h"
#include "platform/simulatedport.h"
#include "ui/tform1.h"
#include "uitestsupport.h"

namespace steptrace::ui::test {
namespace {

TEST(BareXServer, TheWindowTakesTheFocusAndShowsThePortWithinASecond) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Machine machine;
    SimulatedBus bus;
    // A status no switch position of a resting plotter gives, so the display cannot show it
    // by chance.
    bus.setStatus(0x6F);
    SimulatedPortFactory ports(bus);
    // Wired as the program wires it: threaded timers, shown and nothing else.
    TForm1 form(machine,
                {std::make_unique<ThreadedTimer>(), std::make_unique<ThreadedTimer>(),
                 std::make_unique<ThreadedTimer>()},
                ports);
    QElapsedTimer sinceShow;
    sinceShow.start();
    form.show();

    const bool ready = waitUntil(
        [&form] {
            return form.isActiveWindow() && QApplication::focusWidget() == form.Button1 &&
                   form.Label7->text() == QStringLiteral("111");
        },
        1000);
    EXPECT_TRUE(ready) << "after " << sinceShow.elapsed() << " ms: active " << form.isActiveWindow()
                       << ", focus on "
                       << (QApplication::focusWidget()
                               ? QApplication::focusWidget()->objectName().toStdString()
                               : std::string("nothing"))
                       << ", status display '" << form.Label7->text().toStdString() << "'";
    EXPECT_EQ(machine.settings.port_base, 0x378);
}

}  // namespace
}  // namespace steptrace::ui::test
