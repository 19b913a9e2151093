// Every caption fits its control at the size the window was laid out with.
#include <gtest/gtest.h>

#include <QAction>
#include <QFontMetrics>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <string>
#include <vector>

#include "ui/mainwindow/autosizelabel.h"
#include "ui/mainwindow/formfixture.h"
#include "ui/uitestsupport.h"

namespace steptrace::ui::test {
namespace {

// The style options the controls paint themselves with.
struct GroupBoxOption : QGroupBox {
    using QGroupBox::initStyleOption;
};
struct PushButtonOption : QPushButton {
    using QPushButton::initStyleOption;
};
struct RadioButtonOption : QRadioButton {
    using QRadioButton::initStyleOption;
};

// The width the caption's characters take, its "&" marks left out.
int captionWidth(const QWidget& widget, const QString& caption) {
    return widget.fontMetrics().size(Qt::TextShowMnemonic, caption).width();
}

using CaptionFitTest = FormFixture;

// A label sizes itself to its text, so its caption always fits; what the font decides is
// whether the label, so sized, stays clear of the other controls and inside the client area.
struct LabelText {
    const char* name;
    const char* text;  // the start caption, or the longest text the label shows in use
};

TEST_F(CaptionFitTest, LabelsShowTheirWholeTextClearOfTheOtherControls) {
    const std::vector<LabelText> labels = {
        {"Label5", "X timer"},  {"Label6", "Y timer"},  {"Label8", "input data (status port)"},
        {"Label9", "Label9"},   {"Label9", "64770"},    {"Label1", "   16.7"},
        {"Label1", "179982.0"}, {"Label2", "179982.0"}, {"Label7", "255"}};
    const QWidget* client = form.centralWidget();
    for (const LabelText& label : labels) {
        SCOPED_TRACE(std::string(label.name) + " '" + label.text + "'");
        auto* widget = form.findChild<AutoSizeLabel*>(QString::fromLatin1(label.name));
        ASSERT_NE(widget, nullptr);
        widget->setText(QString::fromLatin1(label.text));
        EXPECT_GE(widget->width(), captionWidth(*widget, widget->text()));
        EXPECT_GE(widget->height(), widget->fontMetrics().height());
        EXPECT_TRUE(client->rect().contains(widget->geometry()));
        for (const QWidget* other : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other == widget) continue;
            EXPECT_FALSE(widget->geometry().intersects(other->geometry()))
                << "runs into " << other->objectName().toStdString();
        }
    }
}

TEST_F(CaptionFitTest, GroupBoxTitlesFitWithinTheirBoxes) {
    for (const QGroupBox* box : {form.GroupBox1, form.GroupBox2}) {
        SCOPED_TRACE(box->objectName().toStdString());
        QStyleOptionGroupBox option;
        (box->*&GroupBoxOption::initStyleOption)(&option);
        const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                         QStyle::SC_GroupBoxLabel, box);
        // The title's characters from where the style puts them, against the box's frame.
        EXPECT_LE(title.left() + captionWidth(*box, box->title()), box->width())
            << "title starts at " << title.left() << " in a box " << box->width() << " wide";
        EXPECT_LE(title.height(), box->height());
    }
}

TEST_F(CaptionFitTest, ButtonCaptionsFitTheirButtons) {
    for (const QPushButton* button : {form.Button1, form.Button2, form.Button3}) {
        SCOPED_TRACE(button->objectName().toStdString());
        QStyleOptionButton option;
        (button->*&PushButtonOption::initStyleOption)(&option);
        const QRect contents =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        EXPECT_LE(captionWidth(*button, button->text()), contents.width());
        EXPECT_LE(button->fontMetrics().height(), contents.height());
    }
}

TEST_F(CaptionFitTest, RadioButtonCaptionsFitBesideTheirIndicators) {
    for (const QRadioButton* radio :
         {form.RadioButton1, form.RadioButton2, form.RadioButton3, form.RadioButton4}) {
        SCOPED_TRACE(radio->objectName().toStdString());
        QStyleOptionButton option;
        (radio->*&RadioButtonOption::initStyleOption)(&option);
        const QRect contents =
            radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio);
        EXPECT_LE(captionWidth(*radio, radio->text()), contents.width());
        EXPECT_LE(radio->fontMetrics().height(), contents.height());
        // Nor does the radio button reach past its group box.
        EXPECT_LE(radio->geometry().right(), radio->parentWidget()->width());
    }
}

TEST_F(CaptionFitTest, MenuTitlesAllShowInTheMenuBar) {
    ASSERT_TRUE(showActive(form));
    const QMenuBar* bar = form.menuBar();
    for (const QMenu* menu : {form.File1, form.Portsetting1, form.SpeedSetting1}) {
        SCOPED_TRACE(menu->objectName().toStdString());
        const QRect title = bar->actionGeometry(menu->menuAction());
        EXPECT_FALSE(title.isEmpty());
        EXPECT_TRUE(bar->rect().contains(title));
        EXPECT_LE(captionWidth(*bar, menu->title()), title.width());
    }
}

}  // namespace
}  // namespace steptrace::ui::test
