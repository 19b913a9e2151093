// The drawing window's wiring to the main window and the port devices.
#include "ui/drawingwiring.h"

#include <utility>

namespace steptrace::ui {

// Ties the drawing window to the main form and the port factory: the form's signals call the
// window's slots, and each opened port reports its kind. The hook keeps a reference to the form,
// which must outlive it.
DrawingHooks drawingHooksFor(const TForm1& form, std::function<std::int64_t()> clockMs) {
    return {[&form] { return form.plotRunning(); }, std::move(clockMs)};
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
    // Unlike the connections above, Qt does not drop this callback when the window is destroyed;
    // the window must outlive its use by the factory.
    ports.setOnOpened([&drawing](PlotterKind kind) { drawing.portOpened(kind); });
}

}  // namespace steptrace::ui
