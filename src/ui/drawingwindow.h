// "Steptrace — Drawing": the plot as the plotter will draw it and as it is drawing it.
//
// The window reads the machine and the plotter model; it never changes the machine and never
// drives the timing. After every load it computes the preview (the twin run) in slices while
// no run is active; during a run it samples the plotter at its own refresh rate and draws the
// trail over the preview. See docs/drawing.md.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "motion/machine.h"
#include "plotter/commandedport.h"
#include "plotter/plottermodel.h"
#include "ui/drawingfigures.h"
#include "ui/drawingview.h"
#include "ui/plottersettings.h"
#include "ui/previewcomputer.h"

class QPushButton;

namespace steptrace::ui {

// What the window asks of the program that runs the plot.
struct DrawingHooks {
    std::function<bool()> runActive;        // a run is going on: the axes are armed
    std::function<std::int64_t()> clockMs;  // the run's clock; none: the steady clock
};

class DrawingWindow : public QWidget {
    Q_OBJECT
public:
    // `machine` and `plotter` must outlive the window. The plotter is the model behind the
    // port: the simulated plotter itself, or the model the written bytes are copied to.
    DrawingWindow(const Machine& machine, PlotterModel& plotter, DrawingHooks hooks,
                  QWidget* parent = nullptr);

    // Refreshes per second at most while the window shows the plotter.
    static constexpr int kRefreshIntervalMs = 33;

    DrawingView* View = nullptr;
    DrawingFigures* Figures = nullptr;
    PlotterSettings* Settings = nullptr;
    QPushButton* FitButton = nullptr;
    QPushButton* ExportPngButton = nullptr;
    QPushButton* ExportSvgButton = nullptr;

    const PreviewComputer& preview() const { return preview_; }
    PlotterKind plotterKind() const { return kind_; }
    bool drawingRun() const { return live_; }

    // Writes what the view shows; throws std::runtime_error with the message on failure.
    void exportPng(const QString& path);
    void exportSvg(const QString& path);

public slots:
    // A load succeeded: the trail and progress start over and the preview is computed anew.
    void plotLoaded();
    // The loaded records changed in place: the preview is computed anew, the trail stays.
    void plotEdited();
    // "Start plotter": the trail starts over at the head.
    void runStarted();
    // "stop": the trail and progress stay as they are.
    void runStopped();
    // The port device of a base was opened (called inside a tick): the simulated plotter opens
    // the window, once; a real port labels the path as commanded.
    void portOpened(PlotterKind kind);
    // One look at the plotter: the head, the trail, the progress. The refresh timer calls it.
    void refresh();
    // "Apply": the plotter takes the settings' travel area and start, the preview follows.
    void applySettings();
    // "Home": the simulated head goes back to the start.
    void home();

private:
    void createLayout();
    void startPreview();
    void showPreview();
    void showProgress();
    void updateCaption();
    void chooseExport(const QString& filter, void (DrawingWindow::*write)(const QString&));
    std::int64_t nowMs() const;

    const Machine& machine_;
    PlotterModel& plotter_;
    DrawingHooks hooks_;
    PreviewComputer preview_;
    QTimer refreshTimer_;
    PlotterKind kind_ = PlotterKind::Simulated;
    bool openedByItself_ = false;
    bool live_ = false;              // a run is being drawn
    bool runShown_ = false;          // the trail and progress belong to a run since the last load
    std::int64_t runStartMs_ = 0;    // on the run's clock
    std::int64_t runElapsedMs_ = 0;  // frozen when the run ends
};

}  // namespace steptrace::ui
