// Helper of the stress tests: the window on the real threaded timers and the simulated plotter.
// It loads the plot named on its command line through the injected dialog, presses "Start
// plotter", and closes the window after the given number of milliseconds, printing "started"
// and "closing" as it goes. An error box makes it exit with status 3.
//
//     stress_window PLOTFILE CLOSE_AFTER_MS
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include "motion/machine.h"
#include "port/simulatedport.h"
#include "timing/qt/threadedtimer.h"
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
    // The axis workers wait at the highest priority where that is permitted, so that the ticks
    // keep their intervals.
    auto xAxis = std::make_unique<steptrace::ThreadedTimer>();
    auto yAxis = std::make_unique<steptrace::ThreadedTimer>();
    xAxis->setThreadPriority(steptrace::ThreadedTimer::ThreadPriority::Highest);
    yAxis->setThreadPriority(steptrace::ThreadedTimer::ThreadPriority::Highest);
    steptrace::ui::TForm1 form(
        machine, {std::make_unique<steptrace::ThreadedTimer>(), std::move(xAxis), std::move(yAxis)},
        ports);
    form.setPlotFileChooser([plot] { return std::optional(plot); });
    form.setErrorBox([](const steptrace::ui::ErrorBoxContent& box) {
        std::fprintf(stderr, "error box: %s\n", qPrintable(box.text));
        QCoreApplication::exit(3);
    });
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
    return app.exec();
}
