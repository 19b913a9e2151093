// The import options: scale or fit, tolerance, text, orientation, order and speed.
#include "ui/drawing/importoptionsdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>

#include "plot/machinesettings.h"
#include "ui/drawing/drawingimport.h"

namespace steptrace::ui {

namespace {

QDoubleSpinBox* makeBox(const char* name, double minimum, double maximum, double value,
                        int decimals, const QString& suffix) {
    auto* box = new QDoubleSpinBox;
    box->setObjectName(QString::fromLatin1(name));
    box->setDecimals(decimals);
    box->setRange(minimum, maximum);
    box->setValue(value);
    box->setSuffix(suffix);
    return box;
}

}  // namespace

ImportOptionsDialog::ImportOptionsDialog(double speedFactor, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Import drawing"));
    const convert::ConvertOptions defaults;
    StepsPerMm = makeBox("StepsPerMm", 0.01, 1000.0, defaults.steps_per_mm, 2, QString());
    Fit = new QCheckBox(QStringLiteral("Fit to"));
    Fit->setObjectName(QStringLiteral("Fit"));
    FitWidth = makeBox("FitWidth", 1.0, 100000.0, 200.0, 1, QStringLiteral(" mm"));
    FitHeight = makeBox("FitHeight", 1.0, 100000.0, 150.0, 1, QStringLiteral(" mm"));
    Tolerance = makeBox("Tolerance", 0.001, 100.0, defaults.tolerance_mm, 3, QStringLiteral(" mm"));
    Text = new QComboBox;
    Text->setObjectName(QStringLiteral("Text"));
    Text->addItem(QStringLiteral("outline"));
    Text->addItem(QStringLiteral("single stroke"));
    Rotate = new QComboBox;
    Rotate->setObjectName(QStringLiteral("Rotate"));
    for (const char* turn : {"none", "90°", "180°", "270°"})
        Rotate->addItem(QString::fromUtf8(turn));
    Mirror = new QComboBox;
    Mirror->setObjectName(QStringLiteral("Mirror"));
    for (const char* axis : {"none", "x", "y"}) Mirror->addItem(QString::fromLatin1(axis));
    Order = new QComboBox;
    Order->setObjectName(QStringLiteral("Order"));
    Order->addItem(QStringLiteral("keep"));
    Order->addItem(QStringLiteral("nearest"));
    Speed = new QComboBox;
    Speed->setObjectName(QStringLiteral("Speed"));
    for (const NamedSpeed& speed : kNamedSpeeds) {
        Speed->addItem(QString::fromLatin1(speed.name), speed.factor);
    }
    Speed->setCurrentText(speedNameOf(speedFactor));

    auto* fitRow = new QHBoxLayout;
    fitRow->addWidget(Fit);
    fitRow->addWidget(FitWidth);
    fitRow->addWidget(FitHeight);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Steps per mm"), StepsPerMm);
    form->addRow(QStringLiteral("or"), fitRow);
    form->addRow(QStringLiteral("Tolerance"), Tolerance);
    form->addRow(QStringLiteral("Text"), Text);
    form->addRow(QStringLiteral("Rotate"), Rotate);
    form->addRow(QStringLiteral("Mirror"), Mirror);
    form->addRow(QStringLiteral("Order"), Order);
    form->addRow(QStringLiteral("Speed"), Speed);
    form->addRow(buttons);

    // Fitting sets the scale, so the steps per mm do not count then.
    const auto showFit = [this](bool fit) {
        StepsPerMm->setEnabled(!fit);
        FitWidth->setEnabled(fit);
        FitHeight->setEnabled(fit);
    };
    connect(Fit, &QCheckBox::toggled, this, showFit);
    showFit(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

convert::ConvertOptions ImportOptionsDialog::options() const {
    convert::ConvertOptions options;
    options.steps_per_mm = StepsPerMm->value();
    if (Fit->isChecked())
        options.fit_mm = std::array<double, 2>{FitWidth->value(), FitHeight->value()};
    options.tolerance_mm = Tolerance->value();
    options.text =
        Text->currentIndex() == 1 ? convert::TextStyle::SingleStroke : convert::TextStyle::Outline;
    options.orientation.quarterTurns = Rotate->currentIndex();
    options.orientation.mirror = Mirror->currentIndex() == 1   ? convert::Mirror::X
                                 : Mirror->currentIndex() == 2 ? convert::Mirror::Y
                                                               : convert::Mirror::None;
    options.order =
        Order->currentIndex() == 1 ? convert::PathOrder::Nearest : convert::PathOrder::Keep;
    options.speedFactor = Speed->currentData().toDouble();
    return options;
}

}  // namespace steptrace::ui
