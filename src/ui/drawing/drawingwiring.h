// Ties the drawing window to the main window and to the port devices, as the program does it.
#pragma once

#include "plotter/commandedport.h"
#include "ui/drawing/drawingwindow.h"
#include "ui/mainwindow/tform1.h"

namespace steptrace::ui {

// The hooks a drawing window needs from the main window; `clockMs` none: the steady clock.
DrawingHooks drawingHooksFor(TForm1& form, std::function<std::int64_t()> clockMs = {});

// The main window's loads, runs and status-bar button reach the drawing window; the port
// factory tells it which plotter is behind the port (the simulated one opens it).
void connectDrawingWindow(TForm1& form, DrawingWindow& drawing, CommandedPortFactory& ports);

// Puts the drawing window beside the main window where it fits, else below it, else makes it
// smaller (its view shrinks); over the main window only when even that cannot fit.
void placeBeside(const TForm1& form, DrawingWindow& drawing);

}  // namespace steptrace::ui
