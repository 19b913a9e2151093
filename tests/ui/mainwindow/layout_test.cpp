// The window's caption, controls, looks, tab order and keyboard.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <cerrno>
#include <string>
#include <vector>

#include "text/messages.h"
#include "ui/mainwindow/autosizelabel.h"
#include "ui/mainwindow/formfixture.h"
#include "ui/mainwindow/textconv.h"
#include "ui/uitestsupport.h"

namespace steptrace::ui::test {
namespace {

using LayoutTest = FormFixture;

// Tries each widget type in turn; the QAbstractButton branch serves push buttons and radio buttons
// alike. Whatever is left must be a QLabel, because the last cast is used without a null check, so
// a new kind of control in the table needs a branch of its own here.
QString captionOf(const QWidget* widget) {
    if (const auto* group = qobject_cast<const QGroupBox*>(widget)) return group->title();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) return edit->text();
    if (const auto* log = qobject_cast<const LogLineEdit*>(widget)) return log->text();
    return qobject_cast<const QLabel*>(widget)->text();
}

struct ControlCase {
    const char* name;
    // A class name as the meta-object spells it, so a class of the program's own carries its full
    // namespace.
    const char* kind;
    const char* parent;
    const char* caption;
    // Position and size within the parent, not the window: RadioButton1 at {8, 24} inside
    // GroupBox1 at {16, 192} stands at (24, 216) in the client area.
    QRect geometry;
};

TEST_F(LayoutTest, ControlsHaveTheirDesignerPlacesAndCaptions) {
    const std::vector<ControlCase> cases = {
        {"GroupBox1", "QGroupBox", "ClientArea", "X direction setting", {16, 192, 97, 89}},
        {"RadioButton1", "QRadioButton", "GroupBox1", "X cw", {8, 24, 57, 17}},
        {"RadioButton2", "QRadioButton", "GroupBox1", "X ccw", {8, 56, 65, 17}},
        {"GroupBox2", "QGroupBox", "ClientArea", "Y direction setting", {128, 192, 97, 89}},
        {"RadioButton3", "QRadioButton", "GroupBox2", "Y cw", {16, 24, 57, 17}},
        {"RadioButton4", "QRadioButton", "GroupBox2", "Y ccw", {16, 56, 57, 17}},
        {"Button1", "QPushButton", "ClientArea", "Start plotter", {72, 56, 75, 25}},
        {"Button3", "QPushButton", "ClientArea", "stop", {64, 112, 75, 25}},
        {"Button2", "QPushButton", "ClientArea", "Run (from file)", {248, 168, 81, 25}},
        {"Edit3", "QLineEdit", "ClientArea", "", {240, 8, 121, 21}},
        {"Edit4", "QLineEdit", "ClientArea", "", {248, 80, 121, 21}},
        {"Edit5", "steptrace::ui::LogLineEdit", "ClientArea", "", {240, 200, 137, 21}},
        {"Edit6", "steptrace::ui::LogLineEdit", "ClientArea", "", {240, 296, 121, 21}},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto* widget = form.findChild<QWidget*>(QString::fromLatin1(c.name));
        // ASSERT leaves the whole test here, so a missing control ends the loop instead of being
        // dereferenced in the checks below.
        ASSERT_NE(widget, nullptr);
        // inherits() also accepts a subclass of the named class, so a control may be specialised
        // without changing the table.
        EXPECT_TRUE(widget->inherits(c.kind)) << widget->metaObject()->className();
        EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(c.parent));
        EXPECT_EQ(captionOf(widget), QString::fromLatin1(c.caption));
        EXPECT_EQ(widget->geometry(), c.geometry);
    }
}

struct LabelCase {
    const char* name;
    const char* caption;
    QPoint topLeft;
    // A default QSize is -1 by -1, which isValid() reports as false; that is how `{}` comes to
    // mean no limits.
    QSize minimum;  // empty: no limits
    QSize maximum;
};

TEST_F(LayoutTest, LabelsSitAtTheirPlacesSizedToTheirText) {
    const std::vector<LabelCase> cases = {
        {"Label1", "0", {256, 32}, {60, 20}, {100, 30}},
        {"Label5", "X timer", {272, 58}, {}, {}},
        {"Label2", "0", {256, 104}, {60, 20}, {100, 30}},
        {"Label6", "Y timer", {272, 131}, {}, {}},
        {"Label7", "", {272, 248}, {60, 16}, {150, 20}},
        {"Label8", "input data (status port)", {256, 272}, {}, {}},
        {"Label9", "Label9", {416, 280}, {}, {}},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto* label = form.findChild<AutoSizeLabel*>(QString::fromLatin1(c.name));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->parentWidget()->objectName(), QStringLiteral("ClientArea"));
        EXPECT_EQ(label->text(), QString::fromLatin1(c.caption));
        EXPECT_EQ(label->pos(), c.topLeft);
        // The expected size is worked out from the font in use rather than written as numbers. The
        // hint is first raised to the minimum and then cut to the maximum, each direction by
        // itself: Label1's "0" needs less than 60 pixels of width, so 60 is expected.
        QSize expected = label->sizeHint();
        if (c.minimum.isValid()) expected = expected.expandedTo(c.minimum).boundedTo(c.maximum);
        EXPECT_EQ(label->size(), expected);
    }
    // The short start texts leave the limited labels at their smallest width.
    EXPECT_EQ(form.Label1->width(), 60);
    // With no text, both the width and the height come from the minimum.
    EXPECT_EQ(form.Label7->size(), QSize(60, 16));
}

TEST_F(LayoutTest, LabelsFollowTheirTextWithinTheirLimits) {
    form.Label9->setText(QStringLiteral("64770 and more"));
    EXPECT_EQ(form.Label9->size(), form.Label9->sizeHint());
    EXPECT_GT(form.Label9->width(), 32);
    // Fifteen digits need more than the upper limit, so the width stops at 100. The shorter text
    // set next must bring it down again, which shows that the label shrinks as well as grows.
    form.Label1->setText(QStringLiteral("123456789012345"));
    EXPECT_EQ(form.Label1->width(), 100);
    form.Label1->setText(QStringLiteral("   16.7"));
    EXPECT_LT(form.Label1->width(), 100);
    EXPECT_GE(form.Label1->width(), 60);
}

TEST_F(LayoutTest, WindowHasCaptionPlaceFontAndClientArea) {
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Steptrace"));
    EXPECT_EQ(form.objectName(), QStringLiteral("Form1"));
    // The position is read before the window is shown, since a window manager may place a shown
    // window elsewhere. The client area is measured after showing, once the layout has been
    // applied.
    EXPECT_EQ(form.pos(), QPoint(194, 104));
    // This is the family asked for, not the one the system finds for it, so the check holds on a
    // machine without that font.
    EXPECT_EQ(form.font().families().value(0), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(form.font().pixelSize(), 11);
    ASSERT_TRUE(showActive(form));
    EXPECT_EQ(form.centralWidget()->size(), QSize(477, 317));
}

// The status bar adds its height below the designer's client area instead of covering it,
// and its two lines hold the longest notice whole.
TEST_F(LayoutTest, StatusBarSitsBelowTheControlsAndHoldsTheLongNoticeWhole) {
    ASSERT_TRUE(showActive(form));
    const QSize windowSize = form.size();
    const QRect bar = form.statusBar()->geometry();
    // QRect::bottom() is the last row inside the rectangle, so a greater top means that the two
    // share no row.
    EXPECT_GT(bar.top(), form.centralWidget()->geometry().bottom());
    EXPECT_EQ(windowSize.height(), form.menuBar()->height() + 317 + bar.height());
    EXPECT_EQ(windowSize.width(), 477);

    form.PortNotice->setText(toQString(
        messages::simulatedPlotter(0x3BC, messages::systemCallFailed("/dev/parport1", EACCES))));
    // A new text only posts a layout request; handling the events here lets the layout settle
    // before the heights are compared.
    QApplication::processEvents();
    // heightForWidth() gives the height the wrapped text needs at the notice's present width. The
    // window size is compared afterwards, so the room may not come from growing the window.
    EXPECT_LE(form.PortNotice->heightForWidth(form.PortNotice->width()), form.PortNotice->height());
    EXPECT_EQ(form.size(), windowSize);
}

TEST_F(LayoutTest, DisplaysHaveTheirColoursAndFonts) {
    for (const AutoSizeLabel* label : {form.Label1, form.Label2}) {
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_TRUE(label->font().bold());
        EXPECT_EQ(label->font().pixelSize(), 16);
        // A plain label paints its palette's window colour only with this flag set, so the colour
        // check needs it to mean anything on screen.
        EXPECT_TRUE(label->autoFillBackground());
        EXPECT_EQ(label->palette().color(QPalette::Window), QColor(0xFF, 0x00, 0xFF));
    }
    EXPECT_TRUE(form.Label7->autoFillBackground());
    EXPECT_EQ(form.Label7->palette().color(QPalette::Window), QColor(0x00, 0xFF, 0xFF));
    EXPECT_EQ(form.Label7->alignment(), Qt::AlignCenter);
}

TEST_F(LayoutTest, RadioButtonsStartUnselectedAndExcludeWithinTheirGroup) {
    for (const QRadioButton* radio :
         {form.RadioButton1, form.RadioButton2, form.RadioButton3, form.RadioButton4}) {
        EXPECT_FALSE(radio->isChecked()) << radio->objectName().toStdString();
    }
    // The order matters: RadioButton2 must clear RadioButton1 while RadioButton3, chosen in
    // between in the other group, stays selected. RadioButton4 then repeats the check the other
    // way round.
    form.RadioButton1->click();
    form.RadioButton3->click();
    form.RadioButton2->click();
    EXPECT_FALSE(form.RadioButton1->isChecked());
    EXPECT_TRUE(form.RadioButton2->isChecked());
    EXPECT_TRUE(form.RadioButton3->isChecked());
    form.RadioButton4->click();
    EXPECT_FALSE(form.RadioButton3->isChecked());
    EXPECT_TRUE(form.RadioButton2->isChecked());
}

// The names of the widgets that get the focus from `count` presses of Tab.
std::vector<std::string> tabThrough(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        // Needs an active window with a focused widget. sendEvent() returns after the key is
        // handled, so the next line already sees the new focus; the starting widget is not in the
        // list unless Tab comes round to it.
        QApplication::sendEvent(QApplication::focusWidget(), &tab);
        names.push_back(QApplication::focusWidget()->objectName().toStdString());
    }
    return names;
}

// Tab reaches each direction group once: its selected button, or its first while none is.
TEST_F(LayoutTest, FocusStartsOnStartPlotterAndTabStopsOnceInEachDirectionGroup) {
    ASSERT_TRUE(showActive(form));
    EXPECT_EQ(QApplication::focusWidget(), form.Button1);
    // Nine presses make one full round, ending on Button1 where it began.
    EXPECT_EQ(tabThrough(9),
              (std::vector<std::string>{"Edit3", "Edit4", "Edit5", "Button2", "Edit6", "Button3",
                                        "RadioButton1", "RadioButton3", "Button1"}));
    form.RadioButton2->click();
    form.RadioButton4->click();
    // Button3 is the stop just before the groups, so three presses cross both and reach Button1.
    form.Button3->setFocus();
    EXPECT_EQ(tabThrough(3), (std::vector<std::string>{"RadioButton2", "RadioButton4", "Button1"}));
    EXPECT_TRUE(form.RadioButton2->isChecked()) << "Tab changed a direction";
}

class FocusedButtonKeyTest : public FormFixture, public ::testing::WithParamInterface<Qt::Key> {};

TEST_P(FocusedButtonKeyTest, PressesStartPlotter) {
    ASSERT_TRUE(showActive(form));
    int clicks = 0;
    QObject::connect(form.Button1, &QPushButton::clicked, [&clicks] { ++clicks; });
    QKeyEvent press(QEvent::KeyPress, GetParam(), Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, GetParam(), Qt::NoModifier);
    // The keys go to whatever has the focus, so the test also relies on Button1 having it at the
    // start. Press and release are both sent because a button may act on either, and together they
    // must give exactly one click.
    QApplication::sendEvent(QApplication::focusWidget(), &press);
    QApplication::sendEvent(QApplication::focusWidget(), &release);
    EXPECT_EQ(clicks, 1);
}

INSTANTIATE_TEST_SUITE_P(Keys, FocusedButtonKeyTest,
                         ::testing::Values(Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Qt::Key_Return:
                                     return std::string("Return");
                                 case Qt::Key_Enter:
                                     return std::string("Enter");
                                 // Stands for Key_Space alone. Another key in the list needs its
                                 // own case, as test names within a suite must be unique.
                                 default:
                                     return std::string("Space");
                             }
                         });

}  // namespace
}  // namespace steptrace::ui::test
