// "Import drawing…" benchmark: a fixture and a 10,000-path SVG through the drawing window's
// import, the conversion alone beside the whole import (conversion, scratch load, twin, view).
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <string>

#include "convert/qt/convertdrawing.h"
#include "motion/machine.h"
#include "plotter/plottermodel.h"
#include "ui/drawing/drawingwindow.h"

namespace {

using namespace steptrace;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// 10,000 hatch strokes of 2 mm in 100 rows on a 260 x 190 mm page.
std::string hatchSvg() {
    // The viewBox repeats the page size in mm, so one user unit is 1 mm and the path coordinates
    // can be written as millimetres.
    std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"260mm\" height=\"190mm\" "
        "viewBox=\"0 0 260 190\">\n";
    for (int row = 0; row < 100; ++row) {
        for (int column = 0; column < 100; ++column) {
            // The last column starts at 2 + 99 * 2.5 = 249.5 and the last row at 2 + 99 * 1.8 =
            // 180.2; with the 1.4 of the stroke they end at 250.9 and 181.6, inside the page.
            const double x = 2 + column * 2.5, y = 2 + row * 1.8;
            svg += "<path d=\"M" + std::to_string(x) + " " + std::to_string(y) + " l1.4 1.4\" " +
                   "stroke=\"black\" fill=\"none\"/>\n";
        }
    }
    return svg + "</svg>\n";
}

// One machine and one window serve all three rounds, so the second and third import into a window
// that has already been used.
void measure(const QString& path, const char* name) {
    Machine machine;
    machine.settings.activationReset();
    PlotterModel plotter;
    ui::DrawingWindow window(machine, plotter, {});
    window.setMessageBox([](const QString& message) {
        std::printf("  message: %s\n", message.toStdString().c_str());
    });
    for (int round = 0; round < 3; ++round) {
        Clock::time_point start = Clock::now();
        // Runs outside the window with default options; its result also supplies the record count
        // and run time printed below.
        const convert::ConvertedPlot plot = convert::convertDrawing(path.toStdString(), {});
        const double convert_ms = msSince(start);
        start = Clock::now();
        // The import finishes through the event loop, so the loop below must keep processing
        // events until importing() turns false; it sleeps between events.
        window.importDrawing(path, {});
        while (window.importing()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double import_ms = msSince(start);
        std::printf(
            "%-16s conversion %7.1f ms | whole import (conversion, scratch load, twin, view) "
            "%7.1f ms | %lld records, run %s\n",
            name, convert_ms, import_ms, static_cast<long long>(plot.figures.records),
            ui::formatDuration(plot.figures.run_ms).toStdString().c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Deletes the folder when main returns, so it must outlive both measurements.
    QTemporaryDir dir;
    const QString hatch = dir.filePath(QStringLiteral("hatch.svg"));
    QFile file(hatch);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray::fromStdString(hatchSvg()));
    // Closing flushes the buffered bytes, so the import, which opens the file by its path, finds
    // the whole SVG.
    file.close();
    measure(QStringLiteral(STEPTRACE_FIXTURES "/convert/star.svg"), "star.svg");
    measure(hatch, "10,000 paths");
    return 0;
}
