// What the program keeps between its starts, in QSettings: the simulated plotter's travel area
// and start, the pen-settle time, the drawing window's placement, the folder of the plot files and
// the recent ones.
//
// The other machine settings are not kept: every start begins with the activation reset's port base
// 378 and speed 1.0, and the main window keeps its one place on the screen.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "plotter/plottermodel.h"
#include "ui/drawing/drawingwindow.h"
#include "ui/mainwindow/tform1.h"

class QSettings;

namespace steptrace::ui {

struct KeptSettings {
    std::optional<PlotterGeometry> plotter;   // none: the plotter's own
    std::optional<std::int32_t> penSettleMs;  // none: the machine's default
    QByteArray drawingPlacement;              // QWidget::saveGeometry; empty: beside the main
    QString plotFolder;
    QStringList recentFiles;                 // newest first
    std::optional<std::int32_t> dirSetupUs;  // none: the machine's default

    bool operator==(const KeptSettings&) const = default;
};

KeptSettings readKept(const QSettings& settings);
void writeKept(QSettings& settings, const KeptSettings& kept);

// What the windows, the machine and the plotter hold now.
KeptSettings keptFrom(const TForm1& form, const DrawingWindow& drawing, const PlotterModel& plotter,
                      const Machine& machine);
// Gives the windows what was kept. The plotter's geometry and the pen-settle time go through the
// drawing window's "Apply", so a kept start that no longer fits is refused as a typed one is. The
// drawing window goes back to its kept place when that is on the screen and covers no part of the
// main window; else it is placed beside the main window.
void restoreKept(const KeptSettings& kept, TForm1& form, DrawingWindow& drawing);

}  // namespace steptrace::ui
