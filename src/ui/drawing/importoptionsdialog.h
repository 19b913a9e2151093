// The options of "Import drawing…", the same as steptrace-convert's.
#pragma once

#include <QDialog>

#include "convert/pipeline.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;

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
    QComboBox* Order = nullptr;
    QComboBox* Speed = nullptr;
};

}  // namespace steptrace::ui
