// How the window copes with a direction log that grows with every load of a full plot: the
// time of a load with its display, of a repaint of the log box and of the whole window, and of
// a key typed into the log box, against a plain QLineEdit holding the same text, measured in
// one run. With --drawing: the drawing view's zoom and pan on a big plot half run instead.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <limits>
#include <string>

#include "motion/machine.h"
#include "plot/recordtable.h"
#include "port/simulatedport.h"
#include "timing/virtualclock.h"
#include "ui/mainwindow/tform1.h"

namespace {

// A plot that fills the record table: diagonal and single-axis moves, both directions.
std::string fullPlot() {
    std::string plot;
    for (int i = 0; i < steptrace::Position::kCapacity; ++i) {
        plot += (i % 2 ? "PD" : "PU");
        plot += (i % 3 ? '+' : '-') + std::to_string(i % 97 + 1) + ',';
        plot += (i % 5 ? '+' : '-') + std::to_string(i % 4 ? i % 89 : 0) + ';';
    }
    return plot;
}

double msSince(const QElapsedTimer& timer, qint64 startNs) {
    return static_cast<double>(timer.nsecsElapsed() - startNs) / 1e6;
}

void press(QWidget& box, int key, const QString& text = {}) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&box, &event);
}

// The mean time of a key that types "x" at one end of the text, with the repaint it causes,
// and of the Backspace that takes it out again.
struct KeyTimes {
    double typeAtStartMs, typeAtEndMs, backspaceMs;
};

KeyTimes timeKeys(QWidget& box, int repeats) {
    QElapsedTimer timer;
    timer.start();
    KeyTimes times{};
    for (int i = 0; i < repeats; ++i) {
        press(box, Qt::Key_Home);
        box.repaint();
        qint64 start = timer.nsecsElapsed();
        press(box, Qt::Key_X, QStringLiteral("x"));
        box.repaint();
        times.typeAtStartMs += msSince(timer, start);
        press(box, Qt::Key_Delete);

        press(box, Qt::Key_End);
        box.repaint();
        start = timer.nsecsElapsed();
        press(box, Qt::Key_X, QStringLiteral("x"));
        box.repaint();
        times.typeAtEndMs += msSince(timer, start);
        start = timer.nsecsElapsed();
        press(box, Qt::Key_Backspace, QStringLiteral("\b"));
        box.repaint();
        times.backspaceMs += msSince(timer, start);
    }
    return {times.typeAtStartMs / repeats, times.typeAtEndMs / repeats,
            times.backspaceMs / repeats};
}

}  // namespace

int drawingViewBench();

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--drawing") return drawingViewBench();
    const int loads = argc > 1 ? std::atoi(argv[1]) : 30;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("full.mind"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray::fromStdString(fullPlot()));
    }

    steptrace::Machine machine;
    // Timers on a clock that never moves, so no tick falls into a measurement.
    steptrace::VirtualClock clock;
    steptrace::SimulatedBus bus;
    steptrace::SimulatedPortFactory ports(bus);
    steptrace::ui::TForm1 Form1(
        machine, {clock.createTimer(), clock.createTimer(), clock.createTimer()}, ports);
    Form1.setPlotFileChooser([&path] { return std::optional<QString>(path); });
    Form1.setErrorBox([](const steptrace::ui::ErrorBoxContent& content) {
        std::fprintf(stderr, "error: %s\n", qPrintable(content.text));
    });
    Form1.show();

    // The box QLineEdit would be, showing the same text.
    QLineEdit plain;
    plain.setMaxLength(std::numeric_limits<int>::max());
    plain.setGeometry(0, 0, Form1.Edit6->width(), Form1.Edit6->height());
    plain.show();
    app.processEvents();

    std::printf("%5s %10s | %12s %12s %12s | %14s %14s | %8s\n", "load", "log chars", "load+show",
                "Edit6 paint", "window paint", "QLineEdit set", "QLineEdit paint", "paint x");
    QElapsedTimer timer;
    timer.start();
    for (int load = 1; load <= loads; ++load) {
        qint64 start = timer.nsecsElapsed();
        Form1.Loadfile1->trigger();
        const double loadMs = msSince(timer, start);

        start = timer.nsecsElapsed();
        Form1.Edit6->repaint();
        const double editPaintMs = msSince(timer, start);

        start = timer.nsecsElapsed();
        Form1.repaint();
        const double windowPaintMs = msSince(timer, start);

        if (load != 1 && load % 5 != 0 && load != loads) continue;
        start = timer.nsecsElapsed();
        plain.setText(Form1.Edit6->text());
        const double plainSetMs = msSince(timer, start);
        start = timer.nsecsElapsed();
        plain.repaint();
        const double plainPaintMs = msSince(timer, start);

        std::printf("%5d %10lld | %9.2f ms %9.3f ms %9.2f ms | %11.2f ms %11.2f ms | %7.0fx\n",
                    load, static_cast<long long>(Form1.Edit6->text().size()), loadMs, editPaintMs,
                    windowPaintMs, plainSetMs, plainPaintMs, plainPaintMs / editPaintMs);
    }

    // Typing into the log box, which then holds the log of every load above.
    Form1.Edit6->setFocus();
    const KeyTimes log = timeKeys(*Form1.Edit6, 20);
    const KeyTimes line = timeKeys(plain, 3);
    std::printf("\nA key typed into a box holding %lld characters, with its repaint (mean):\n",
                static_cast<long long>(Form1.Edit6->text().size()));
    std::printf("%-22s %12s %12s %12s\n", "", "x at start", "x at end", "Backspace");
    std::printf("%-22s %9.3f ms %9.3f ms %9.3f ms\n", "Edit6 (log box)", log.typeAtStartMs,
                log.typeAtEndMs, log.backspaceMs);
    std::printf("%-22s %9.2f ms %9.2f ms %9.2f ms\n", "QLineEdit", line.typeAtStartMs,
                line.typeAtEndMs, line.backspaceMs);
    std::printf("%-22s %11.0fx %11.0fx %11.0fx\n", "QLineEdit / log box",
                line.typeAtStartMs / log.typeAtStartMs, line.typeAtEndMs / log.typeAtEndMs,
                line.backspaceMs / log.backspaceMs);
    return 0;
}
