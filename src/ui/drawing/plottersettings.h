// The simulated plotter's settings in the drawing window: travel area and start position
// (kept for this run of the program only), and "Home".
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

    // Shows `geometry` in the boxes.
    void showGeometry(const PlotterGeometry& geometry);
    // The geometry the boxes hold.
    PlotterGeometry geometry() const;

    QSpinBox* TravelWidth = nullptr;   // W, steps
    QSpinBox* TravelHeight = nullptr;  // H, steps
    QSpinBox* StartX = nullptr;        // X0, steps
    QSpinBox* StartY = nullptr;        // Y0, steps
    QPushButton* Apply = nullptr;
    QPushButton* Home = nullptr;

signals:
    void applyRequested();
    void homeRequested();

private:
    void followTravel();
};

}  // namespace steptrace::ui
