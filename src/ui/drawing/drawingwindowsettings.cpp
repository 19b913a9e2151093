// The drawing window's plotter settings: "Apply" and "Home".
#include "ui/drawing/drawingwindow.h"

namespace steptrace::ui {

// The settings box and the view as the machine and the plotter stand; the travel area.
PlotterGeometry DrawingWindow::showSettings() {
    PlotterGeometry geometry;
    std::int32_t settleMs = 0;
    std::int32_t dirSetupUs = 0;
    withMachine([&] {
        geometry = plotter_.geometry();
        settleMs = machine_.settings.pen_settle_ms;
        dirSetupUs = machine_.settings.dir_setup_us;
    });
    Settings->showGeometry(geometry);
    Settings->showPenSettle(settleMs);
    Settings->showDirSetup(dirSetupUs);
    View->setTravelArea(geometry);
    return geometry;
}

// Does nothing during a run, and a problem in the box ends it before any value is written, so the
// settings are taken together or not at all.
void DrawingWindow::applySettings() {
    if (runActive()) return;
    if (const QString problem = Settings->problem(); !problem.isEmpty()) {
        messageBox_(problem);
        return;
    }
    if (hooks_.setPenSettleMs) hooks_.setPenSettleMs(Settings->penSettleMs());
    if (hooks_.setDirSetupUs) hooks_.setDirSetupUs(Settings->dirSetupUs());
    withMachine([&] { plotter_.setGeometry(Settings->geometry()); });
    // Reading back from the machine makes the box, the travel area and the import's previews share
    // the values that took hold, also where a hook is unset.
    const PlotterGeometry geometry = showSettings();
    if (imported_) {
        imported_->preview =
            previewImported(imported_->converted, imported_->speedFactor, geometry);
        for (ImportedLayer& layer : imported_->layers) {
            layer.preview = previewImported(layer.converted, imported_->speedFactor, geometry).path;
        }
    }
    startOver();
    // startOver() keeps the import but skips showLoaded() while there is one, so its new preview
    // is put up here.
    if (imported_) showImport();
}

void DrawingWindow::home() {
    if (runActive()) return;
    withMachine([&] { plotter_.home(); });
    View->clearTrail();
    // Comes after the homing because the twin starts from the head's present place.
    startPreview();
    refresh();
}

}  // namespace steptrace::ui
