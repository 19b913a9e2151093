// Program entry: one machine for the whole run, the port devices, the timers, the main window,
// the drawing window and the message loop.
#include <QApplication>
#include <QSettings>
#include <QStringList>
#include <csignal>
#include <memory>

#include "motion/machine.h"
#include "plotter/commandedport.h"
#include "plotter/plottermodel.h"
#include "port/hardwareportfactory.h"
#include "port/simulatedport.h"
#include "timing/qt/quitonsignal.h"
#include "timing/qt/threadedtimer.h"
#include "ui/drawing/drawingwindow.h"
#include "ui/drawing/drawingwiring.h"
#include "ui/drawing/keptsettings.h"
#include "ui/mainwindow/tform1.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Desktops match the window to the installed desktop entry and its icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("steptrace"));
    // The kept settings live in ~/.config/steptrace/steptrace.conf.
    QCoreApplication::setOrganizationName(QStringLiteral("steptrace"));
    QCoreApplication::setApplicationName(QStringLiteral("steptrace"));
    QSettings settings;
    // A session's end or `kill` closes the program as "Exit" does.
    steptrace::QuitOnSignal quitOnSignal({SIGTERM, SIGINT});
    // Made before the window and destroyed after it: the window's ticks use all three.
    steptrace::Machine machine;
    // The plotter behind the port: the simulated plotter's machine, or, with a real port, the
    // model the written bytes are copied to (the commanded path).
    steptrace::PlotterModel plotter;
    // The plotter used where no parallel port can be reached; it keeps no list of writes, as
    // the program may run for hours.
    steptrace::SimulatedBus fallbackPlotter;
    fallbackPlotter.attach(&plotter);
    steptrace::HardwarePortFactory hardware(fallbackPlotter);
    steptrace::CommandedPortFactory ports(hardware, plotter);
    steptrace::ui::TForm1 Form1(
        machine,
        {std::make_unique<steptrace::ThreadedTimer>(), std::make_unique<steptrace::ThreadedTimer>(),
         std::make_unique<steptrace::ThreadedTimer>()},
        ports);
    steptrace::ui::DrawingWindow drawing(machine, plotter, steptrace::ui::drawingHooksFor(Form1));
    steptrace::ui::connectDrawingWindow(Form1, drawing, ports);
    Form1.show();
    // Where it was, or beside the main window; it shows itself when the simulated plotter is
    // in use.
    steptrace::ui::restoreKept(steptrace::ui::readKept(settings), Form1, drawing);
    // `steptrace FILE`, as a file manager starts it: the plot is loaded once the window is up.
    if (const QStringList arguments = QCoreApplication::arguments(); arguments.size() > 1) {
        Form1.loadFile(arguments.at(1));
    }
    const int status = app.exec();
    steptrace::ui::writeKept(settings, steptrace::ui::keptFrom(Form1, drawing, plotter));
    return status;
}
