// "Fit to window" shows the drawing and its travel from the start, not the whole travel area;
// the wheel changes a number of the side panel only in the box that has the focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSpinBox>
#include <QWheelEvent>
#include <string>

#include "ui/drawing/drawingfixture.h"

namespace steptrace::ui::test {
namespace {

using FitTest = DrawingFixture;

struct FitCase {
    const char* name;
    std::string plot;
    // The drawing by hand, in steps from the start (two ticks of the step line make a step):
    // what the fitted view must show whole.
    double left, bottom, right, top;
};

class FitTheDrawing : public DrawingFixture, public ::testing::WithParamInterface<FitCase> {};

// The fitted view holds the drawing and the start, and the drawing fills most of the view in
// one direction: a small square no longer hides under the head's marker.
TEST_P(FitTheDrawing, ShowsTheDrawingAndTheTravelFromTheStart) {
    const FitCase& c = GetParam();
    drawing.resize(900, 600);
    drawing.show();
    load(c.plot);
    drawing.FitButton->click();
    const PlotterGeometry area = drawing.View->travelArea();
    const QTransform toWidget = drawing.View->worldToWidget();
    const QRectF shown = toWidget.inverted().mapRect(QRectF(drawing.View->rect()));
    const QRectF wanted(QPointF(area.startX + c.left, area.startY + c.bottom),
                        QPointF(area.startX + c.right, area.startY + c.top));
    EXPECT_TRUE(shown.contains(wanted))
        << "shown " << shown.left() << "," << shown.top() << " " << shown.width() << "x"
        << shown.height() << "; wanted " << wanted.left() << "," << wanted.top() << " "
        << wanted.width() << "x" << wanted.height() << "; view " << drawing.View->width() << "x"
        << drawing.View->height() << " at " << toWidget.m11() << " px/step";
    EXPECT_TRUE(shown.contains(QPointF(area.startX, area.startY)));
    const QRectF onScreen = toWidget.mapRect(wanted);
    EXPECT_GT(std::max(onScreen.width() / drawing.View->width(),
                       onScreen.height() / drawing.View->height()),
              0.5)
        << "the drawing takes " << onScreen.width() << " x " << onScreen.height() << " px";
}

INSTANTIATE_TEST_SUITE_P(
    Drawings, FitTheDrawing,
    ::testing::Values(
        FitCase{"SmallSquare", "PD+151,+0;PD+0,+151;PD-151,+0;PD+0,-151;", 0, 0, 75, 75},
        FitCase{"AwayFromTheStart", "PU+3000,+2000;PD+200,+0;PD+0,+100;", 0, 0, 1600, 1050}),
    [](const auto& info) { return std::string(info.param.name); });

// Nothing loaded: the whole travel area, as before.
TEST_F(FitTest, WithNothingDrawnShowsTheTravelArea) {
    drawing.resize(900, 600);
    drawing.show();
    drawing.FitButton->click();
    const PlotterGeometry area = drawing.View->travelArea();
    const QRectF shown =
        drawing.View->worldToWidget().inverted().mapRect(QRectF(drawing.View->rect()));
    EXPECT_TRUE(shown.contains(QRectF(0, 0, area.width, area.height)));
}

// A wheel turn over a box without the focus leaves its number (and goes on to the panel, which
// scrolls); once the box has the focus the wheel changes it.
TEST_F(FitTest, TheWheelChangesOnlyTheFocusedBox) {
    drawing.resize(900, 300);  // short: the side panel scrolls
    ASSERT_TRUE(showActive(drawing));
    QSpinBox* box = drawing.Settings->TravelWidth;
    const int value = box->value();
    const auto turn = [box](int notches) {
        const QPointF at(box->width() / 2.0, box->height() / 2.0);
        QWheelEvent wheel(at, box->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &wheel);
        return wheel.isAccepted();
    };
    EXPECT_FALSE(turn(1)) << "the box kept the wheel from the panel";
    EXPECT_EQ(box->value(), value);
    EXPECT_FALSE(box->hasFocus());
    box->setFocus();
    ASSERT_TRUE(waitUntil([box] { return box->hasFocus(); }));
    turn(1);
    EXPECT_EQ(box->value(), value - box->singleStep());
}

}  // namespace
}  // namespace steptrace::ui::test
