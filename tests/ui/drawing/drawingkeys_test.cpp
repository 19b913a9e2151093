// The drawing view's keys: + and − zoom about the view's middle, 0 fits, the arrows move the
// view by a tenth of its size; and the tooltips that name them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTransform>
#include <string>

#include "ui/drawing/drawingfixture.h"

namespace steptrace::ui::test {
namespace {

void press(QWidget& widget, int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &down);
}

struct KeyCase {
    const char* name;
    int key;
    double zoom;          // the scale after / before
    double movedWidths;   // the drawing's move on the screen, in view widths (right)
    double movedHeights;  // and in view heights (down)
};

class ViewKeysTest : public DrawingFixture, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ViewKeysTest, ChangeTheViewTransform) {
    load("PD+300,+0;PD+0,+300;");
    drawing.resize(900, 600);
    drawing.show();
    ASSERT_TRUE(waitUntil([this] { return drawing.View->width() > 300; }));
    DrawingView& view = *drawing.View;
    const QTransform before = view.worldToWidget();
    const QPointF middle = QRectF(view.rect()).center();
    const QPointF middleWorld = before.inverted().map(middle);

    press(view, GetParam().key);
    const QTransform after = view.worldToWidget();

    EXPECT_NEAR(after.m11(), before.m11() * GetParam().zoom, 1e-9);
    EXPECT_NEAR(after.m22(), before.m22() * GetParam().zoom, 1e-9);
    if (GetParam().zoom != 1.0) {
        // The plotter point in the view's middle stays there.
        const QPointF stays = after.map(middleWorld);
        EXPECT_NEAR(stays.x(), middle.x(), 1e-6);
        EXPECT_NEAR(stays.y(), middle.y(), 1e-6);
    } else {
        EXPECT_NEAR(after.dx() - before.dx(), GetParam().movedWidths * view.width(), 1e-6);
        EXPECT_NEAR(after.dy() - before.dy(), GetParam().movedHeights * view.height(), 1e-6);
    }

    // 0 brings back the whole drawing as the load fitted it.
    press(view, Qt::Key_0);
    EXPECT_EQ(view.worldToWidget(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ViewKeysTest,
    ::testing::Values(KeyCase{"Plus", Qt::Key_Plus, 1.25, 0, 0},
                      KeyCase{"PlusUnshifted", Qt::Key_Equal, 1.25, 0, 0},
                      KeyCase{"Minus", Qt::Key_Minus, 0.8, 0, 0},
                      // Left shows what lies to the left: the drawing moves right.
                      KeyCase{"Left", Qt::Key_Left, 1, 0.1, 0},
                      KeyCase{"Right", Qt::Key_Right, 1, -0.1, 0},
                      // Up shows what lies above (+Y): the drawing moves down.
                      KeyCase{"Up", Qt::Key_Up, 1, 0, 0.1},
                      KeyCase{"Down", Qt::Key_Down, 1, 0, -0.1}),
    [](const auto& info) { return std::string(info.param.name); });

using ViewKeysTips = DrawingFixture;

TEST_F(ViewKeysTips, TheTooltipsNameTheKeys) {
    const QString view = drawing.View->toolTip();
    for (const QString& key : {QStringLiteral("+"), QStringLiteral("\u2212"), QStringLiteral("0"),
                               QStringLiteral("arrow keys")}) {
        EXPECT_TRUE(view.contains(key)) << key.toStdString() << " in " << view.toStdString();
    }
    EXPECT_TRUE(drawing.FitButton->toolTip().contains(QStringLiteral("0")));
    EXPECT_EQ(drawing.View->focusPolicy(), Qt::StrongFocus);
}

}  // namespace
}  // namespace steptrace::ui::test
