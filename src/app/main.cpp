// Program entry: one machine for the whole run, the port devices, the timers, the main window
// and the message loop.
#include <QApplication>
#include <csignal>
#include <memory>

#include "motion/machine.h"
#include "platform/hardwareportfactory.h"
#include "platform/qt/quitonsignal.h"
#include "platform/qt/threadedtimer.h"
#include "platform/simulatedport.h"
#include "ui/tform1.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Desktops match the window to the installed desktop entry and its icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("steptrace"));
    // A session's end or `kill` closes the program as "Exit" does.
    steptrace::QuitOnSignal quitOnSignal({SIGTERM, SIGINT});
    // Made before the window and destroyed after it: the window's ticks use all three.
    steptrace::Machine machine;
    // The plotter used where no parallel port can be reached; it keeps no list of writes, as
    // the program may run for hours.
    steptrace::SimulatedBus fallbackPlotter;
    steptrace::HardwarePortFactory ports(fallbackPlotter);
    steptrace::ui::TForm1 Form1(
        machine,
        {std::make_unique<steptrace::ThreadedTimer>(), std::make_unique<steptrace::ThreadedTimer>(),
         std::make_unique<steptrace::ThreadedTimer>()},
        ports);
    Form1.show();
    return app.exec();
}
