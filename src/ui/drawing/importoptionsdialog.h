// The options of "Import drawing…", the same as steptrace-convert's.
#pragma once

#include <QDialog>

#include "convert/pipeline.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QSpinBox;

namespace steptrace::ui {

class ImportOptionsDialog : public QDialog {
    Q_OBJECT
public:
    // Starts with the converter's defaults and the speed `speedFactor` stands for.
    ImportOptionsDialog(double speedFactor, QWidget* parent = nullptr);

    convert::ConvertOptions options() const;

    QDoubleSpinBox* StepsPerMm = nullptr;
    QCheckBox* Fit = nullptr;
    QDoubleSpinBox* FitWidth = nullptr;
    QDoubleSpinBox* FitHeight = nullptr;
    QDoubleSpinBox* Tolerance = nullptr;
    QComboBox* Text = nullptr;    // outline, single stroke: how SVG text is drawn
    QComboBox* Rotate = nullptr;  // none, 90°, 180°, 270° counterclockwise
    QComboBox* Mirror = nullptr;  // none, x, y
    QCheckBox* Page = nullptr;    // lay the drawing out on a page
    QDoubleSpinBox* PageWidth = nullptr;
    QDoubleSpinBox* PageHeight = nullptr;
    QDoubleSpinBox* Margin = nullptr;  // of the page, or of the fit box
    QComboBox* Align = nullptr;        // centre, bottom-left, bottom-right, top-left, top-right
    QComboBox* Order = nullptr;        // keep, nearest, shortest
    QComboBox* Fill = nullptr;         // outline, hatch: how SVG fills are drawn
    QDoubleSpinBox* HatchSpacing = nullptr;
    QDoubleSpinBox* HatchAngle = nullptr;
    QCheckBox* Occlude = nullptr;  // a later fill hides what it covers
    // Clean-up: each off at its default (a length of 0 is off).
    QCheckBox* Dedupe = nullptr;
    QDoubleSpinBox* Merge = nullptr;
    QDoubleSpinBox* Simplify = nullptr;
    QDoubleSpinBox* MinLength = nullptr;
    QCheckBox* DropDots = nullptr;
    QSpinBox* Passes = nullptr;
    QCheckBox* Reloop = nullptr;
    QComboBox* Speed = nullptr;

private:
    void createControls(double speedFactor);
    // The form: scale, page and layout, drawing, order and clean-up, speed, then `buttons`.
    void layOut(QDialogButtonBox* buttons);
    // Each control enables the ones that count under it.
    void connectControls();
};

}  // namespace steptrace::ui
