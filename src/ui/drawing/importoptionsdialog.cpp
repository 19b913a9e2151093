// The import options: scale or fit, page layout, tolerance, text, fills, orientation, order,
// clean-up and speed.
#include "ui/drawing/importoptionsdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QSpinBox>
#include <algorithm>

#include "plot/machinesettings.h"
#include "ui/drawing/drawingimport.h"

namespace steptrace::ui {

namespace {

// Makes a named spin box without a parent; layOut() later gives it one by placing it in the
// dialog's layout.
QDoubleSpinBox* makeBox(const char* name, double minimum, double maximum, double value,
                        int decimals, const QString& suffix) {
    auto* box = new QDoubleSpinBox;
    box->setObjectName(QString::fromLatin1(name));
    // The decimals go first because Qt rounds the range and the value to them: at its default of
    // two, the tolerance's minimum of 0.001 would become 0. The range goes before the value
    // because a new box stops at 99.99 and would cut a width of 200 down to that.
    box->setDecimals(decimals);
    box->setRange(minimum, maximum);
    box->setValue(value);
    box->setSuffix(suffix);
    return box;
}

// A length in mm where 0 means the step is off.
QDoubleSpinBox* makeLengthOrOff(const char* name, double value) {
    QDoubleSpinBox* box = makeBox(name, 0.0, 1000.0, value, 3, QStringLiteral(" mm"));
    // Qt shows this text when the box stands at its minimum, so it relies on the range starting at
    // 0. The value read from the box is still 0.
    box->setSpecialValueText(QStringLiteral("off"));
    return box;
}

QCheckBox* makeCheck(const char* name, const char* text, bool checked) {
    auto* check = new QCheckBox(QString::fromUtf8(text));
    check->setObjectName(QString::fromLatin1(name));
    check->setChecked(checked);
    return check;
}

}  // namespace

// The order matters: layOut() and connectControls() use the controls that createControls() makes.
// The dialog converts nothing itself; its choices are read through options().
ImportOptionsDialog::ImportOptionsDialog(double speedFactor, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Import drawing"));
    createControls(speedFactor);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layOut(buttons);
    connectControls();
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void ImportOptionsDialog::createControls(double speedFactor) {
    // A default-constructed set of options supplies many of the starting values, so a changed
    // default there shows up here too, rounded and bounded by its box.
    const convert::ConvertOptions defaults;
    StepsPerMm = makeBox("StepsPerMm", 0.01, 1000.0, defaults.steps_per_mm, 2, QString());
    Fit = new QCheckBox(QStringLiteral("Fit to"));
    Fit->setObjectName(QStringLiteral("Fit"));
    FitWidth = makeBox("FitWidth", 1.0, 100000.0, 200.0, 1, QStringLiteral(" mm"));
    FitHeight = makeBox("FitHeight", 1.0, 100000.0, 150.0, 1, QStringLiteral(" mm"));
    Tolerance = makeBox("Tolerance", 0.001, 100.0, defaults.tolerance_mm, 3, QStringLiteral(" mm"));
    Text = new QComboBox;
    Text->setObjectName(QStringLiteral("Text"));
    // options() tells these entries apart by index, 1 being the single stroke, so their order must
    // not change alone.
    Text->addItem(QStringLiteral("outline"));
    Text->addItem(QStringLiteral("single stroke"));
    Fill = new QComboBox;
    Fill->setObjectName(QStringLiteral("Fill"));
    // Index 1 means hatch both in options() and in connectControls(). The list starts at outline,
    // whatever fill mode the defaults hold.
    Fill->addItem(QStringLiteral("outline"));
    Fill->addItem(QStringLiteral("hatch"));
    HatchSpacing =
        makeBox("HatchSpacing", 0.05, 1000.0, defaults.fill.spacing_mm, 2, QStringLiteral(" mm"));
    HatchAngle =
        makeBox("HatchAngle", -360.0, 360.0, defaults.fill.angle_deg, 1, QStringLiteral("°"));
    Occlude = makeCheck("Occlude", "Later fills hide what they cover", defaults.occlude);
    Rotate = new QComboBox;
    Rotate->setObjectName(QStringLiteral("Rotate"));
    // The index is the number of quarter turns, so "180°" at index 2 gives two. The degree sign is
    // why these go through UTF-8.
    for (const char* turn : {"none", "90°", "180°", "270°"})
        Rotate->addItem(QString::fromUtf8(turn));
    Mirror = new QComboBox;
    Mirror->setObjectName(QStringLiteral("Mirror"));
    for (const char* axis : {"none", "x", "y"}) Mirror->addItem(QString::fromLatin1(axis));
    Page = makeCheck("Page", "On a page", false);
    PageWidth = makeBox("PageWidth", 1.0, 100000.0, 210.0, 1, QStringLiteral(" mm"));
    PageHeight = makeBox("PageHeight", 1.0, 100000.0, 297.0, 1, QStringLiteral(" mm"));
    Margin = makeBox("Margin", 0.0, 1000.0, defaults.margin_mm, 1, QStringLiteral(" mm"));
    Align = new QComboBox;
    Align->setObjectName(QStringLiteral("Align"));
    // options() casts the index straight to convert::Align, so the entries must stay in the order
    // of that enum.
    for (const char* align : {"centre", "bottom-left", "bottom-right", "top-left", "top-right"})
        Align->addItem(QString::fromLatin1(align));
    Order = new QComboBox;
    Order->setObjectName(QStringLiteral("Order"));
    for (const char* order : {"keep", "nearest", "shortest"})
        Order->addItem(QString::fromLatin1(order));
    // The enum's value serves as the index here and is cast back in options(), so the list and
    // convert::PathOrder must keep the same order.
    Order->setCurrentIndex(static_cast<int>(defaults.order));
    Dedupe = makeCheck("Dedupe", "Draw segments drawn twice once", defaults.dedupe);
    Merge = makeLengthOrOff("Merge", defaults.merge_mm);
    Simplify = makeLengthOrOff("Simplify", defaults.simplify_mm);
    MinLength = makeLengthOrOff("MinLength", defaults.minLength_mm);
    DropDots = makeCheck("DropDots", "Drop dots", defaults.dropDots);
    Passes = new QSpinBox;
    Passes->setObjectName(QStringLiteral("Passes"));
    Passes->setRange(1, 100);
    Passes->setValue(defaults.passes);
    Reloop = makeCheck("Reloop", "Start closed paths where the pen arrives", defaults.reloop);
    Speed = new QComboBox;
    Speed->setObjectName(QStringLiteral("Speed"));
    for (const NamedSpeed& speed : kNamedSpeeds) {
        // The factor travels with the entry as its data, so options() needs no lookup by name.
        Speed->addItem(QString::fromLatin1(speed.name), speed.factor);
    }
    // On a list that can't be edited this picks the entry with that text; if none matches, the
    // first entry stays chosen.
    Speed->setCurrentText(speedNameOf(speedFactor));
}

void ImportOptionsDialog::layOut(QDialogButtonBox* buttons) {
    auto* fitRow = new QHBoxLayout;
    fitRow->addWidget(Fit);
    fitRow->addWidget(FitWidth);
    fitRow->addWidget(FitHeight);
    // Built on the dialog itself, the form becomes its layout, and the controls in its rows,
    // nested ones included, become the dialog's children and are deleted with it.
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Steps per mm"), StepsPerMm);
    form->addRow(QStringLiteral("or"), fitRow);
    auto* pageRow = new QHBoxLayout;
    pageRow->addWidget(Page);
    pageRow->addWidget(PageWidth);
    pageRow->addWidget(PageHeight);
    form->addRow(QString(), pageRow);
    form->addRow(QStringLiteral("Margin"), Margin);
    form->addRow(QStringLiteral("Align"), Align);
    form->addRow(QStringLiteral("Tolerance"), Tolerance);
    form->addRow(QStringLiteral("Text"), Text);
    auto* fillRow = new QHBoxLayout;
    fillRow->addWidget(Fill);
    fillRow->addWidget(HatchSpacing);
    fillRow->addWidget(HatchAngle);
    form->addRow(QStringLiteral("Fills"), fillRow);
    form->addRow(QString(), Occlude);
    form->addRow(QStringLiteral("Rotate"), Rotate);
    form->addRow(QStringLiteral("Mirror"), Mirror);
    form->addRow(QStringLiteral("Order"), Order);
    form->addRow(QString(), Dedupe);
    form->addRow(QStringLiteral("Join ends within"), Merge);
    form->addRow(QStringLiteral("Simplify within"), Simplify);
    auto* shortPathsRow = new QHBoxLayout;
    shortPathsRow->addWidget(MinLength);
    shortPathsRow->addWidget(DropDots);
    form->addRow(QStringLiteral("Drop paths shorter than"), shortPathsRow);
    form->addRow(QStringLiteral("Passes"), Passes);
    form->addRow(QString(), Reloop);
    form->addRow(QStringLiteral("Speed"), Speed);
    form->addRow(buttons);
}

// Keeps the controls that have no effect disabled. Qt signals only changes, so each rule is also
// run once by hand to set the opening state.
void ImportOptionsDialog::connectControls() {
    // Fitting sets the scale, so the steps per mm do not count then.
    const auto showFit = [this](bool fit) {
        StepsPerMm->setEnabled(!fit);
        FitWidth->setEnabled(fit);
        FitHeight->setEnabled(fit);
    };
    // Margins and alignment lay the drawing out on the page, or in the fit box.
    const auto showLayout = [this] {
        PageWidth->setEnabled(Page->isChecked());
        PageHeight->setEnabled(Page->isChecked());
        // The margin counts with either box ticked, which is why both Fit and Page are connected
        // to this rule.
        Margin->setEnabled(Page->isChecked() || Fit->isChecked());
        Align->setEnabled(Page->isChecked());
    };
    // The hatch's spacing and angle count only when fills are hatched.
    const auto showHatch = [this](int fill) {
        HatchSpacing->setEnabled(fill == 1);
        HatchAngle->setEnabled(fill == 1);
    };
    connect(Fill, &QComboBox::currentIndexChanged, this, showHatch);
    showHatch(Fill->currentIndex());
    connect(Fit, &QCheckBox::toggled, this, showFit);
    connect(Fit, &QCheckBox::toggled, this, showLayout);
    connect(Page, &QCheckBox::toggled, this, showLayout);
    // False matches Fit, which is created unticked.
    showFit(false);
    showLayout();
}

// A disabled control still holds its value, so the page, fit and hatch sizes are copied only when
// their choice is on; otherwise the converter's defaults stand.
convert::ConvertOptions ImportOptionsDialog::options() const {
    convert::ConvertOptions options;
    options.steps_per_mm = StepsPerMm->value();
    if (Fit->isChecked())
        options.fit_mm = std::array<double, 2>{FitWidth->value(), FitHeight->value()};
    if (Page->isChecked()) {
        options.page_mm = std::array<double, 2>{PageWidth->value(), PageHeight->value()};
        options.align = static_cast<convert::Align>(Align->currentIndex());
    }
    // Margins that meet would leave no room: they are kept below half the box.
    if (options.page_mm || options.fit_mm) {
        // With both ticked, the page is the box that bounds the margin.
        const std::array<double, 2> box = options.page_mm ? *options.page_mm : *options.fit_mm;
        // On a page of 210 by 297 mm the limit is 0.49 * 210 = 102.9, so a margin of 150 becomes
        // 102.9 and 4.2 mm remain across. With neither page nor fit, the margin box is not read.
        options.margin_mm = std::min(Margin->value(), 0.49 * std::min(box[0], box[1]));
    }
    options.tolerance_mm = Tolerance->value();
    options.text =
        Text->currentIndex() == 1 ? convert::TextStyle::SingleStroke : convert::TextStyle::Outline;
    if (Fill->currentIndex() == 1)
        options.fill = {convert::FillMode::Hatch, HatchSpacing->value(), HatchAngle->value()};
    options.occlude = Occlude->isChecked();
    options.orientation.quarterTurns = Rotate->currentIndex();
    options.orientation.mirror = Mirror->currentIndex() == 1   ? convert::Mirror::X
                                 : Mirror->currentIndex() == 2 ? convert::Mirror::Y
                                                               : convert::Mirror::None;
    options.order = static_cast<convert::PathOrder>(Order->currentIndex());
    options.dedupe = Dedupe->isChecked();
    // A box showing "off" passes 0 here, as it does for the two lengths below.
    options.merge_mm = Merge->value();
    options.simplify_mm = Simplify->value();
    options.minLength_mm = MinLength->value();
    options.dropDots = DropDots->isChecked();
    options.passes = Passes->value();
    options.reloop = Reloop->isChecked();
    options.speedFactor = Speed->currentData().toDouble();
    return options;
}

}  // namespace steptrace::ui
