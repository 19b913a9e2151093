// The real error box: stop icon, one OK button, modal, with ticks going on underneath.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <string>

#include "ui/mainwindow/formfixture.h"
#include "ui/uitestsupport.h"

namespace steptrace::ui::test {
namespace {

TEST(ErrorBoxTest, ContentAppliesTheFullStopRuleAndTheProgramTitle) {
    const ErrorBoxContent content = errorBoxFor("File not found");
    EXPECT_EQ(content.text, QStringLiteral("File not found."));
    EXPECT_EQ(content.caption, QStringLiteral("ui_tests"));
}

TEST(ErrorBoxTest, IsAModalStopBoxWithOneOkWhileTicksGoOn) {
    QWidget parent;
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start(5);

    struct Seen {
        bool shown = false;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString text, caption;
        qsizetype buttons = 0;
        bool okButton = false;
        bool modal = false;
        int ticksWhileShown = 0;
    } seen;
    // Looks at the box once it is up, then presses OK.
    QTimer inspect;
    QObject::connect(&inspect, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        if (!seen.shown) {
            seen.shown = true;
            ticks = 0;
            return;
        }
        if (ticks < 3) return;
        seen.icon = box->icon();
        seen.text = box->text();
        seen.caption = box->windowTitle();
        seen.buttons = box->buttons().size();
        seen.okButton = box->button(QMessageBox::Ok) != nullptr;
        seen.modal = box->isModal();
        seen.ticksWhileShown = ticks;
        box->button(QMessageBox::Ok)->click();
    });
    inspect.start(10);
    // Tied to `parent`, so it cannot close a box of a later test.
    QTimer::singleShot(5000, &parent, [] {
        if (auto* box = QApplication::activeModalWidget()) box->close();
    });

    showErrorBox(&parent, {QStringLiteral("File not found."), QStringLiteral("Steptrace")});

    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.text, QStringLiteral("File not found."));
    EXPECT_EQ(seen.caption, QStringLiteral("Steptrace"));
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_TRUE(seen.okButton);
    EXPECT_TRUE(seen.modal);
    EXPECT_GE(seen.ticksWhileShown, 3);
}

// What the real box shows for `content`: its text format, and the text and format of the label
// that draws the message. The box is closed as soon as it is up.
struct ShownMessage {
    bool shown = false;
    Qt::TextFormat boxFormat = Qt::AutoText;
    QString labelText;
    Qt::TextFormat labelFormat = Qt::AutoText;
};

ShownMessage showAndRead(const ErrorBoxContent& content) {
    ShownMessage seen;
    QTimer inspect;
    QObject::connect(&inspect, &QTimer::timeout, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        seen.shown = true;
        seen.boxFormat = box->textFormat();
        if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            seen.labelText = label->text();
            seen.labelFormat = label->textFormat();
        }
        box->button(QMessageBox::Ok)->click();
    });
    inspect.start(10);
    QWidget parent;
    showErrorBox(&parent, content);
    return seen;
}

struct MarkupCase {
    const char* name;
    const char* plot;
    const char* message;  // as the box must show it, character for character
};

void PrintTo(const MarkupCase& c, std::ostream* os) {
    *os << c.name;
}

class ErrorBoxMarkupTest : public FormFixture, public ::testing::WithParamInterface<MarkupCase> {};

// Plot text that looks like markup reaches the box through the conversion error; the box shows
// it as it stands instead of rendering it.
TEST_P(ErrorBoxMarkupTest, ShowsTheMessageAsPlainText) {
    machine.settings.activationReset();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plot.mind"));
    writeFile(path, GetParam().plot);
    dialogAnswers.push_back(path);
    form.Loadfile1->trigger();
    ASSERT_EQ(errorBoxes.size(), 1u);
    ASSERT_EQ(errorBoxes[0].text, QString::fromLatin1(GetParam().message));

    const ShownMessage seen = showAndRead(errorBoxes[0]);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.boxFormat, Qt::PlainText);
    EXPECT_EQ(seen.labelFormat, Qt::PlainText);
    EXPECT_EQ(seen.labelText, QString::fromLatin1(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorBoxMarkupTest,
    ::testing::Values(MarkupCase{"BoldTag", "PD+<b>,+5;", "'<b>' is not a valid integer value."},
                      MarkupCase{"Entity", "PD+&lt;,+5;", "'&lt;' is not a valid integer value."},
                      MarkupCase{"LineBreakTag", "PD+<br>,+5;",
                                 "'<br>' is not a valid integer value."},
                      MarkupCase{"Ampersand", "PD+a&b,+5;", "'a&b' is not a valid integer value."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace steptrace::ui::test
