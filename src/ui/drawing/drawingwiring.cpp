// The drawing window's wiring to the main window and the port devices.
#include "ui/drawing/drawingwiring.h"

#include <QScreen>
#include <algorithm>
#include <utility>

namespace steptrace::ui {

DrawingHooks drawingHooksFor(const TForm1& form, std::function<std::int64_t()> clockMs) {
    DrawingHooks hooks;
    hooks.runActive = [&form] { return form.plotRunning(); };
    hooks.clockMs = std::move(clockMs);
    hooks.gate = &form.gate();
    hooks.keptAxisWaits = [&form] { return form.keptAxisWaits(); };
    return hooks;
}

void connectDrawingWindow(TForm1& form, DrawingWindow& drawing, CommandedPortFactory& ports) {
    QObject::connect(&form, &TForm1::plotLoaded, &drawing, &DrawingWindow::plotLoaded);
    QObject::connect(&form, &TForm1::plotEdited, &drawing, &DrawingWindow::plotEdited);
    QObject::connect(&form, &TForm1::runStarted, &drawing, &DrawingWindow::runStarted);
    QObject::connect(&form, &TForm1::runStopped, &drawing, &DrawingWindow::runStopped);
    QObject::connect(&form, &TForm1::drawingWindowRequested, &drawing, [&drawing] {
        drawing.show();
        drawing.raise();
        drawing.activateWindow();
    });
    // A port opens inside a tick, which may run on the real-time schedule's thread.
    ports.setOnOpened([&drawing](PlotterKind kind) {
        QMetaObject::invokeMethod(
            &drawing, [&drawing, kind] { drawing.portOpened(kind); }, Qt::AutoConnection);
    });
}

void placeBeside(const TForm1& form, DrawingWindow& drawing) {
    QPoint topLeft = form.frameGeometry().topRight() + QPoint(8, 0);
    if (const QScreen* screen = form.screen()) {
        // Narrower rather than over the main window; over it only when even that cannot fit.
        const QRect room = screen->availableGeometry();
        const int frame = drawing.frameGeometry().width() - drawing.width();
        const int fits = room.right() + 1 - topLeft.x() - frame;
        drawing.resize(std::max(drawing.minimumSizeHint().width(), std::min(drawing.width(), fits)),
                       drawing.height());
        topLeft.setX(std::max(room.left(),
                              std::min(topLeft.x(), room.right() + 1 - frame - drawing.width())));
    }
    drawing.move(topLeft);
}

}  // namespace steptrace::ui
