// Helper of the stress tests: the window on the real-time schedule and the simulated plotter, as
// the program wires them.
// It loads the plot named on its command line through the injected dialog, presses "Start
// plotter", and closes the window after the given number of milliseconds, printing "started"
// and "closing" as it goes. An error box makes it exit with status 3.
//
//     stress_window PLOTFILE CLOSE_AFTER_MS
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <optional>
#include <utility>

#include "motion/machine.h"
#include "port/simulatedport.h"
#include "timing/realtimeschedule.h"
#include "ui/mainwindow/tform1.h"

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: stress_window PLOTFILE CLOSE_AFTER_MS\n");
        return 2;
    }
    QApplication app(argc, argv);
    const QString plot = QString::fromLocal8Bit(argv[1]);
    const int closeAfterMs = QString::fromLocal8Bit(argv[2]).toInt();

    steptrace::Machine machine;
    steptrace::SimulatedBus bus;
    steptrace::SimulatedPortFactory ports(bus);
    steptrace::RealTimeSchedule schedule(true);
    steptrace::ui::TForm1 form(
        machine,
        {schedule.createTimer(), schedule.createTimer(), schedule.createTimer(), &schedule}, ports);
    form.setPlotFileChooser([plot] { return std::optional(plot); });
    form.setErrorBox([](const steptrace::ui::ErrorBoxContent& box) {
        std::fprintf(stderr, "error box: %s\n", qPrintable(box.text));
        QCoreApplication::exit(3);
    });
    schedule.exclusive([&schedule] { schedule.resumeTimeline(std::chrono::microseconds(0)); });
    form.show();

    QTimer::singleShot(0, &form, [&form] {
        form.Loadfile1->trigger();
        form.Button1->click();
        std::printf("started\n");
        std::fflush(stdout);
    });
    QTimer::singleShot(closeAfterMs, &form, [&form] {
        std::printf("closing\n");
        std::fflush(stdout);
        form.close();
    });
    const int status = app.exec();
    // No tick runs while the window and its timers go.
    schedule.shutDown();
    return status;
}
