// The simulated plotter's settings: typed values are pending until "Apply", which checks them
// against each other; a start beyond the travel area is refused with a message.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSpinBox>
#include <QStringList>

#include "ui/drawing/drawingfixture.h"

namespace steptrace::ui::test {
namespace {

class PlotterSettingsTest : public DrawingFixture {
protected:
    PlotterSettingsTest() {
        drawing.setMessageBox([this](const QString& message) { messages.push_back(message); });
    }

    // Types `digits` into `box` one keystroke at a time, as the box sees them.
    static void type(QSpinBox* box, const QString& digits) {
        for (qsizetype n = 1; n <= digits.size(); ++n) box->setValue(digits.left(n).toInt());
    }

    QStringList pendingBoxes() const {
        QStringList names;
        for (const QSpinBox* box : drawing.Settings->findChildren<QSpinBox*>()) {
            const bool bold = box->font().bold();
            EXPECT_EQ(bold, drawing.Settings->pending(box)) << box->objectName().toStdString();
            if (bold) names.push_back(box->objectName());
        }
        names.sort();
        return names;
    }

    QStringList messages;
};

TEST_F(PlotterSettingsTest, TypingChangesNoOtherBoxAndShowsThePendingOnes) {
    EXPECT_TRUE(pendingBoxes().isEmpty());
    type(drawing.Settings->TravelWidth, QStringLiteral("5000"));
    EXPECT_EQ(drawing.Settings->StartX->value(), 4000);
    EXPECT_EQ(pendingBoxes(), QStringList{QStringLiteral("TravelWidth")});
    EXPECT_EQ(plotter.geometry().width, 8000);

    drawing.Settings->Apply->click();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(plotter.geometry(), (PlotterGeometry{5000, 6000, 4000, 3000}));
    EXPECT_TRUE(pendingBoxes().isEmpty());
}

struct ApplyCase {
    const char* name;
    PlotterGeometry typed;
    bool applies;
};

class ApplyCheckTest : public PlotterSettingsTest,
                       public ::testing::WithParamInterface<ApplyCase> {};

// The start may lie up to the hard stop beyond a switch (kHardStopOvertravel steps), no
// farther.
TEST_P(ApplyCheckTest, ApplyChecksTheStartAgainstTheTravelArea) {
    const PlotterGeometry before = plotter.geometry();
    const PlotterGeometry& g = GetParam().typed;
    drawing.Settings->TravelWidth->setValue(g.width);
    drawing.Settings->TravelHeight->setValue(g.height);
    drawing.Settings->StartX->setValue(g.startX);
    drawing.Settings->StartY->setValue(g.startY);
    drawing.Settings->Apply->click();
    EXPECT_EQ(plotter.geometry(), GetParam().applies ? g : before);
    EXPECT_EQ(messages.size(), GetParam().applies ? 0 : 1);
    EXPECT_EQ(pendingBoxes().isEmpty(), GetParam().applies);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, ApplyCheckTest,
    ::testing::Values(ApplyCase{"Inside", {1000, 800, 500, 400}, true},
                      ApplyCase{"OnTheHardStops",
                                {1000, 800, 1000 + kHardStopOvertravel, 800 + kHardStopOvertravel},
                                true},
                      ApplyCase{"BeyondX", {1000, 800, 1001 + kHardStopOvertravel, 400}, false},
                      ApplyCase{"BeyondY", {1000, 800, 500, 801 + kHardStopOvertravel}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace steptrace::ui::test
