// Reading, writing and applying the settings kept between starts.
#include "ui/drawing/keptsettings.h"

#include <QScreen>
#include <QSettings>
#include <QSpinBox>

#include "ui/drawing/drawingwiring.h"

namespace steptrace::ui {

namespace {

// Carries a KeptSettings value between QSettings and the live windows. readKept() and
// restoreKept() bring it in at a start; keptFrom() and writeKept() take the present state back
// out. Reading and writing share these keys, so a changed key loses the value stored under the old
// one. Numbers that are missing or unreadable stay unset and leave the windows' own values alone.
const QString kTravelWidth = QStringLiteral("plotter/travelWidth");
const QString kTravelHeight = QStringLiteral("plotter/travelHeight");
const QString kStartX = QStringLiteral("plotter/startX");
const QString kStartY = QStringLiteral("plotter/startY");
const QString kPenSettle = QStringLiteral("plotter/penSettleMs");
const QString kDirSetup = QStringLiteral("plotter/dirSetupUs");
const QString kDrawingPlacement = QStringLiteral("drawingWindow/geometry");
const QString kPlotFolder = QStringLiteral("files/plotFolder");
const QString kRecentFiles = QStringLiteral("files/recent");

}  // namespace

KeptSettings readKept(const QSettings& settings) {
    KeptSettings kept;
    bool ok[4] = {};
    const PlotterGeometry g{
        settings.value(kTravelWidth).toInt(&ok[0]), settings.value(kTravelHeight).toInt(&ok[1]),
        settings.value(kStartX).toInt(&ok[2]), settings.value(kStartY).toInt(&ok[3])};
    // The geometry is kept whole or not at all: if one of the four numbers is missing or no
    // integer, the other three are dropped too, so that a stored start is never paired with
    // another travel area.
    if (ok[0] && ok[1] && ok[2] && ok[3]) kept.plotter = g;
    bool settleOk = false;
    const int settleMs = settings.value(kPenSettle).toInt(&settleOk);
    if (settleOk) kept.penSettleMs = settleMs;
    bool dirSetupOk = false;
    const int dirSetupUs = settings.value(kDirSetup).toInt(&dirSetupOk);
    if (dirSetupOk) kept.dirSetupUs = dirSetupUs;
    kept.drawingPlacement = settings.value(kDrawingPlacement).toByteArray();
    kept.plotFolder = settings.value(kPlotFolder).toString();
    // Cuts a longer stored list to its first entries, which are the newest.
    kept.recentFiles = settings.value(kRecentFiles).toStringList().mid(0, TForm1::kRecentFiles);
    return kept;
}

void writeKept(QSettings& settings, const KeptSettings& kept) {
    // An unset optional writes nothing, so a number already stored stays. The placement, folder
    // and recent files are written even when empty.
    if (kept.plotter) {
        settings.setValue(kTravelWidth, kept.plotter->width);
        settings.setValue(kTravelHeight, kept.plotter->height);
        settings.setValue(kStartX, kept.plotter->startX);
        settings.setValue(kStartY, kept.plotter->startY);
    }
    if (kept.penSettleMs) settings.setValue(kPenSettle, *kept.penSettleMs);
    if (kept.dirSetupUs) settings.setValue(kDirSetup, *kept.dirSetupUs);
    settings.setValue(kDrawingPlacement, kept.drawingPlacement);
    settings.setValue(kPlotFolder, kept.plotFolder);
    settings.setValue(kRecentFiles, kept.recentFiles);
    settings.sync();
}

KeptSettings keptFrom(const TForm1& form, const DrawingWindow& drawing, const PlotterModel& plotter,
                      const Machine& machine) {
    // The values follow the order of KeptSettings' members, where dirSetupUs comes last; a member
    // added or moved there must be matched here.
    return {plotter.geometry(),     machine.settings.pen_settle_ms,
            drawing.saveGeometry(), form.plotFolder(),
            form.recentFiles(),     machine.settings.dir_setup_us};
}

void restoreKept(const KeptSettings& kept, TForm1& form, DrawingWindow& drawing) {
    if (kept.plotter) {
        // setValue() clamps a stored number to the box's range.
        drawing.Settings->TravelWidth->setValue(kept.plotter->width);
        drawing.Settings->TravelHeight->setValue(kept.plotter->height);
        drawing.Settings->StartX->setValue(kept.plotter->startX);
        drawing.Settings->StartY->setValue(kept.plotter->startY);
    }
    if (kept.penSettleMs) drawing.Settings->PenSettle->setValue(*kept.penSettleMs);
    if (kept.dirSetupUs) drawing.Settings->DirSetup->setValue(*kept.dirSetupUs);
    // Applied once, after all boxes are filled, so that the start is judged against the kept
    // travel area and not the old one. A box without a kept value goes in as it stands.
    if (kept.plotter || kept.penSettleMs || kept.dirSetupUs) drawing.applySettings();
    form.setPlotFolder(kept.plotFolder);
    form.setRecentFiles(kept.recentFiles);
    const QScreen* screen = form.screen();
    // The order matters: restoreGeometry() moves the window, and only then does frameGeometry()
    // tell where it landed. The whole frame must lie on the main window's screen, so a place on
    // another screen is given up. When a later test fails the window has already moved, and
    // placeBeside() moves it again.
    if (!kept.drawingPlacement.isEmpty() && drawing.restoreGeometry(kept.drawingPlacement) &&
        screen && screen->availableGeometry().contains(drawing.frameGeometry()) &&
        !drawing.frameGeometry().intersects(form.frameGeometry())) {
        return;
    }
    placeBeside(form, drawing);
}

}  // namespace steptrace::ui
