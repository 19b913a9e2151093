// The simulated plotter's settings: five boxes and two buttons.
#include "ui/drawing/plottersettings.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QWheelEvent>
#include <string>

#include "plot/machinesettings.h"
#include "text/messages.h"

namespace steptrace::ui {

namespace {

// A travel area up to a million steps each way covers any plotter the port can drive.
constexpr int kMaxTravel = 1'000'000;
// Two seconds outlast the slowest pen lift; longer only delays every resume.
constexpr int kMaxPenSettleMs = 2000;

// The wheel scrolls the side panel over a box until the box has the focus: a number never
// changes under a pointer that only passed over it.
class FocusedWheelSpinBox : public QSpinBox {
protected:
    void wheelEvent(QWheelEvent* event) override {
        if (hasFocus()) {
            QSpinBox::wheelEvent(event);
        } else {
            // An ignored wheel event goes on to the parent widget, which is how the panel gets to
            // scroll.
            event->ignore();
        }
    }
};

QSpinBox* makeBox(const char* name, int minimum, int maximum) {
    auto* box = new FocusedWheelSpinBox;
    // A spin box takes the focus from the wheel by default, which would defeat the hasFocus() test
    // above; StrongFocus leaves only Tab and a click.
    box->setFocusPolicy(Qt::StrongFocus);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(minimum, maximum);
    // The default unit; the boxes for times replace it after the call.
    box->setSuffix(QStringLiteral(" steps"));
    return box;
}

}  // namespace

PlotterSettings::PlotterSettings(QWidget* parent)
    : QGroupBox(QStringLiteral("Simulated plotter"), parent) {
    auto* form = new QFormLayout(this);
    // A travel of at least 1 step, so the area is never empty.
    TravelWidth = makeBox("TravelWidth", 1, kMaxTravel);
    TravelHeight = makeBox("TravelHeight", 1, kMaxTravel);
    // The start may lie on a switch or up to its hard stop, never beyond.
    StartX = makeBox("StartX", -kHardStopOvertravel, kMaxTravel + kHardStopOvertravel);
    // The range allows for the largest travel area; problem() checks the start against the area
    // typed now.
    StartY = makeBox("StartY", -kHardStopOvertravel, kMaxTravel + kHardStopOvertravel);
    form->addRow(QStringLiteral("Travel W"), TravelWidth);
    form->addRow(QStringLiteral("Travel H"), TravelHeight);
    form->addRow(QStringLiteral("Start X0"), StartX);
    form->addRow(QStringLiteral("Start Y0"), StartY);
    PenSettle = makeBox("PenSettle", 0, kMaxPenSettleMs);
    PenSettle->setSuffix(QStringLiteral(" ms"));
    form->addRow(QStringLiteral("Pen settle"), PenSettle);
    DirSetup = makeBox("DirSetup", 0, kMaxDirSetupUs);
    DirSetup->setSuffix(QStringLiteral(" \u00b5s"));
    DirSetup->setToolTip(
        QStringLiteral("How long the stepper drivers need a changed direction "
                       "line before its step: 0 writes both together"));
    form->addRow(QStringLiteral("Direction setup"), DirSetup);

    Apply = new QPushButton(QStringLiteral("Apply"));
    Apply->setObjectName(QStringLiteral("Apply"));
    Home = new QPushButton(QStringLiteral("Home"));
    Home->setObjectName(QStringLiteral("Home"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Apply);
    buttons->addWidget(Home);
    form->addRow(buttons);

    // Connected only once all six boxes exist, since showPending() reads every one of them.
    // Setting a range can already change a value, as the minimum of 1 does for the travel boxes,
    // and that must not reach it early.
    for (QSpinBox* box : {TravelWidth, TravelHeight, StartX, StartY, PenSettle, DirSetup}) {
        connect(box, &QSpinBox::valueChanged, this, &PlotterSettings::showPending);
    }
    // The buttons only pass the request on as signals; nothing is applied here, and the boxes stay
    // marked until a show function is given the new values.
    connect(Apply, &QPushButton::clicked, this, &PlotterSettings::applyRequested);
    connect(Home, &QPushButton::clicked, this, &PlotterSettings::homeRequested);
}

void PlotterSettings::showGeometry(const PlotterGeometry& geometry) {
    // Stored before the boxes change, because each setValue() that changes a number runs
    // showPending(), which compares with shown_.
    shown_ = geometry;
    TravelWidth->setValue(geometry.width);
    TravelHeight->setValue(geometry.height);
    StartX->setValue(geometry.startX);
    StartY->setValue(geometry.startY);
    // Needed although the boxes are connected: setValue() with the number already there sends no
    // signal. If 1200 was typed over 1000 and is now shown as applied, only this call takes the
    // mark away.
    showPending();
}

// What the boxes hold now, applied or not; shown_ has the values last shown.
PlotterGeometry PlotterSettings::geometry() const {
    return {TravelWidth->value(), TravelHeight->value(), StartX->value(), StartY->value()};
}

void PlotterSettings::showPenSettle(int ms) {
    // As in showGeometry(): the value to compare with first, then the box, then the marks.
    shownSettleMs_ = ms;
    PenSettle->setValue(ms);
    showPending();
}

int PlotterSettings::penSettleMs() const {
    return PenSettle->value();
}

void PlotterSettings::showDirSetup(int us) {
    shownDirSetupUs_ = us;
    DirSetup->setValue(us);
    showPending();
}

int PlotterSettings::dirSetupUs() const {
    return DirSetup->value();
}

// The start lies between the hard stops of the travel area.
QString PlotterSettings::problem() const {
    const PlotterGeometry g = geometry();
    // Only the far side is tested, as the boxes' minimum already stops a start below
    // -kHardStopOvertravel. With a width of 1000, a start at 1000 + kHardStopOvertravel passes and
    // one step more gives the message. An empty result means no problem.
    if (g.startX > g.width + kHardStopOvertravel || g.startY > g.height + kHardStopOvertravel) {
        const std::string message = messages::startBeyondTravel(
            g.startX, g.startY, g.width + kHardStopOvertravel, g.height + kHardStopOvertravel);
        return QString::fromStdString(message);
    }
    return {};
}

bool PlotterSettings::pending(const QSpinBox* box) const {
    const PlotterGeometry g = geometry();
    // The box is told by its pointer, and each compares with its own shown value. A new box needs
    // a line here and a place in both lists of boxes, or it is never marked.
    if (box == TravelWidth) return g.width != shown_.width;
    if (box == TravelHeight) return g.height != shown_.height;
    if (box == StartX) return g.startX != shown_.startX;
    if (box == StartY) return g.startY != shown_.startY;
    if (box == PenSettle) return PenSettle->value() != shownSettleMs_;
    if (box == DirSetup) return DirSetup->value() != shownDirSetupUs_;
    return false;
}

void PlotterSettings::showPending() {
    for (QSpinBox* box : {TravelWidth, TravelHeight, StartX, StartY, PenSettle, DirSetup}) {
        QFont font = box->font();
        // Worked out afresh for each box on every change, so typing the shown value back clears
        // the bold without Apply.
        font.setBold(pending(box));
        box->setFont(font);
        box->setToolTip(pending(box) ? QStringLiteral("Not applied yet: press Apply") : QString());
    }
}

}  // namespace steptrace::ui
