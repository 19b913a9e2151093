// Program entry: one machine for the whole run, the port devices, the timers, the main window,
// the drawing window and the message loop.
#include <QApplication>
#include <QSettings>
#include <QStringList>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <utility>

#include "motion/machine.h"
#include "plotter/commandedport.h"
#include "plotter/plottermodel.h"
#include "port/hardwareportfactory.h"
#include "port/simulatedport.h"
#include "resume/journal.h"
#include "resume/runtimeline.h"
#include "timing/qt/quitonsignal.h"
#include "timing/realtimeschedule.h"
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
    // The real run is the twin's run: one schedule releases the ticks of all three timers in
    // the virtual clock's order, on a thread of its own (docs/threads.md).
    // It stands at 0 until the windows are made.
    steptrace::RealTimeSchedule schedule(true);
    steptrace::ScheduleTimeline timeline(schedule);
    steptrace::ui::TForm1 Form1(
        machine,
        {schedule.createTimer(), schedule.createTimer(), schedule.createTimer(), &schedule}, ports);
    Form1.setPriorityNotice(QString::fromStdString(schedule.report().priority.why));
    // Pause, "Start from record…" and the journal under $XDG_STATE_HOME/steptrace/.
    Form1.enableResume(timeline, plotter,
                       QString::fromStdString(steptrace::journalPath(std::getenv("XDG_STATE_HOME"),
                                                                     std::getenv("HOME"))));
    // For scripted checks: STEPTRACE_CONTINUE=stopped or =start answers the offer to continue a
    // run with where the head is, without asking.
    if (const char* answer = std::getenv("STEPTRACE_CONTINUE"); answer != nullptr) {
        const auto headAt = QByteArray(answer) == "start"
                                ? steptrace::ui::TForm1::ContinueAnswer::PlotStart
                                : steptrace::ui::TForm1::ContinueAnswer::WhereItStopped;
        Form1.setContinueBox([headAt](const QString&) { return headAt; });
    }
    steptrace::ui::DrawingHooks hooks = steptrace::ui::drawingHooksFor(Form1);
    hooks.timelineMs = [&schedule] { return schedule.timelineMs(); };
    hooks.timing = [&schedule] { return schedule.report(); };
    steptrace::ui::DrawingWindow drawing(machine, plotter, std::move(hooks));
    // Every run's report starts with the run.
    const auto newReport = [&schedule]()
                               REQUIRES(schedule.handlerLock()) { schedule.resetReport(); };
    QObject::connect(&Form1, &steptrace::ui::TForm1::runStarted, &drawing,
                     [&schedule, newReport] { schedule.exclusive(newReport); });
    steptrace::ui::connectDrawingWindow(Form1, drawing, ports);
    schedule.exclusive([&schedule]() REQUIRES(schedule.handlerLock()) {
        schedule.resumeTimeline(std::chrono::microseconds(0));
    });
    Form1.show();
    // Where it was, or beside the main window; it shows itself when the simulated plotter is
    // in use.
    steptrace::ui::restoreKept(steptrace::ui::readKept(settings), Form1, drawing);
    // `steptrace FILE`, as a file manager starts it: the plot is loaded once the window is up.
    if (const QStringList arguments = QCoreApplication::arguments(); arguments.size() > 1) {
        Form1.loadFile(arguments.at(1));
    }
    const int status = app.exec();
    // No tick runs while the windows and their timers go.
    schedule.shutDown();
    steptrace::ui::writeKept(settings, steptrace::ui::keptFrom(Form1, drawing, plotter, machine));
    return status;
}
