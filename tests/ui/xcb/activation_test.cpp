// The window on a bare X server (no window manager to activate it): it asks for the focus
// itself when first shown, so the activation reset runs and the status display starts. The time
// that takes is printed; the test waits far longer, as the machine may be busy, since the fault
// it guards against is a window that never becomes active.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPushButton>
#include <cstdint>
#include <iostream>
#include <string>

#include "motion/machine.h"
#include "port/simulatedport.h"
#include "ui/mainwindow/tform1.h"
#include "ui/scheduledform.h"
#include "ui/uitestsupport.h"

namespace steptrace::ui::test {
namespace {

// Far beyond the second it should take: only a window that never becomes active fails.
constexpr int kPatienceMs = 10'000;

TEST(BareXServer, TheWindowTakesTheFocusAndShowsThePortByItself) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Machine machine;
    SimulatedBus bus;
    // A status no switch position of a resting plotter gives, so the display cannot show it
    // by chance.
    bus.setStatus(0x6F);
    SimulatedPortFactory ports(bus);
    // Wired as the program wires it: timers on the real-time schedule, shown and nothing else.
    ProgramSchedule schedule;
    TForm1 form(machine, schedule.formTimers(), ports);
    const ShutDownFirst shutDown(schedule);
    schedule.start();
    QElapsedTimer sinceShow;
    sinceShow.start();
    form.show();

    const bool ready = waitUntil(
        [&form] {
            return form.isActiveWindow() && QApplication::focusWidget() == form.Button1 &&
                   form.Label7->text() == QStringLiteral("111");
        },
        kPatienceMs);
    if (ready) {
        std::cout << "focus on \"Start plotter\" and the status shown " << sinceShow.elapsed()
                  << " ms after show()\n";
    }
    EXPECT_TRUE(ready) << "after " << sinceShow.elapsed() << " ms: active " << form.isActiveWindow()
                       << ", focus on "
                       << (QApplication::focusWidget()
                               ? QApplication::focusWidget()->objectName().toStdString()
                               : std::string("nothing"))
                       << ", status display '" << form.Label7->text().toStdString() << "'";
    std::uint16_t base = 0;
    schedule.schedule().exclusive([&] { base = machine.settings.port_base; });
    EXPECT_EQ(base, 0x378);
}

}  // namespace
}  // namespace steptrace::ui::test
