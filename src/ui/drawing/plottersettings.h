// The simulated plotter's settings in the drawing window: travel area and start position, the
// pen-settle time, the stepper drivers' direction setup time, and "Home". The boxes are checked
// against each other on "Apply", not as they are typed; until then a box whose value differs from
// the plotter's shows in bold as pending.
#pragma once

#include <QGroupBox>

#include "plotter/plottermodel.h"

class QPushButton;
class QSpinBox;

namespace steptrace::ui {

class PlotterSettings : public QGroupBox {
    Q_OBJECT
public:
    explicit PlotterSettings(QWidget* parent = nullptr);

    // Shows `geometry`, the plotter's, in the boxes: nothing is pending.
    void showGeometry(const PlotterGeometry& geometry);
    // The geometry the boxes hold.
    PlotterGeometry geometry() const;
    // Shows the machine's pen-settle time (ms) in its box: it is not pending.
    void showPenSettle(int ms);
    int penSettleMs() const;
    // Shows the machine's direction setup time (µs) in its box: it is not pending.
    void showDirSetup(int us);
    int dirSetupUs() const;
    // Why the boxes cannot be applied (a start beyond the travel area's hard stops); empty
    // when they can.
    QString problem() const;
    // The boxes whose value is not yet the plotter's.
    bool pending(const QSpinBox* box) const;

    QSpinBox* TravelWidth = nullptr;   // W, steps
    QSpinBox* TravelHeight = nullptr;  // H, steps
    QSpinBox* StartX = nullptr;        // X0, steps
    QSpinBox* StartY = nullptr;        // Y0, steps
    QSpinBox* PenSettle = nullptr;     // ms the run waits after a resume lowers the pen
    QSpinBox* DirSetup = nullptr;      // µs a changed direction line leads its step edge
    QPushButton* Apply = nullptr;
    QPushButton* Home = nullptr;

signals:
    void applyRequested();
    void homeRequested();

private:
    void showPending();

    PlotterGeometry shown_;     // the plotter's, as last shown
    int shownSettleMs_ = -1;    // the machine's, as last shown
    int shownDirSetupUs_ = -1;  // the machine's, as last shown
};

}  // namespace steptrace::ui
