// The drawing window's side panel keeps still when a plot is loaded: no widget of the window
// moves or changes its size, whatever the figures now say.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMap>
#include <QRect>
#include <QWidget>
#include <string>

#include "ui/drawing/drawingfixture.h"

namespace steptrace::ui::test {
namespace {

// Every visible widget of the window, by its place among the window's descendants, with its
// rectangle in the window.
QMap<int, QRect> placesOf(const QWidget& window) {
    QMap<int, QRect> places;
    int index = 0;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->isVisible())
            places.insert(index, QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size()));
        ++index;
    }
    return places;
}

struct LoadCase {
    const char* name;
    std::string plot;
    int windowHeight;  // pixels; a short window scrolls the panel's upper part
};

class SidePanelTest : public DrawingFixture, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(SidePanelTest, KeepsStillAtALoad) {
    drawing.resize(900, GetParam().windowHeight);
    drawing.show();
    ASSERT_TRUE(waitUntil([this] { return drawing.isVisible(); }));
    QApplication::processEvents();
    const QMap<int, QRect> before = placesOf(drawing);

    load(GetParam().plot);
    drawing.refresh();
    QApplication::processEvents();
    const QMap<int, QRect> after = placesOf(drawing);

    const QList<QWidget*> widgets = drawing.findChildren<QWidget*>();
    EXPECT_EQ(after.keys(), before.keys());
    for (auto it = before.begin(); it != before.end(); ++it) {
        const QWidget* widget = widgets.at(it.key());
        EXPECT_EQ(after.value(it.key()), it.value())
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Loads, SidePanelTest,
                         ::testing::Values(LoadCase{"Small", "PD+30,+40;", 620},
                                           // A drawing box with two lines of corners and a warning.
                                           LoadCase{"OverASwitch", "PD+9000,+0;PD+0,+7000;", 620},
                                           LoadCase{"SmallInAShortWindow", "PD+30,+40;", 420},
                                           LoadCase{"OverASwitchInAShortWindow",
                                                    "PD+9000,+0;PD+0,+7000;", 420}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace steptrace::ui::test
