// The window's life: the close box ends the program as "Exit" does, also during a run; a load
// during a run asks first; a file named at start waits for the activation reset; the speed in
// force shows in the status bar and on its menu item.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <string>

#include "ui/mainwindow/formfixture.h"
#include "ui/uitestsupport.h"

namespace steptrace::ui::test {
namespace {

class LifecycleTest : public FormFixture {
protected:
    QString plotFile(const std::string& content, const QString& name) {
        const QString path = dir.filePath(name);
        writeFile(path, content);
        return path;
    }

    // A run of 3000 X steps, some ten seconds long: still going when the test acts.
    void startLongRun() {
        machine.settings.activationReset();
        dialogAnswers.push_back(plotFile("PD+3000,+0;", QStringLiteral("long.mind")));
        form.Loadfile1->trigger();
        form.Button1->click();
        clock.runUntil(100);
        ASSERT_TRUE(form.plotRunning());
    }

    QTemporaryDir dir;
};

// Another window stays open (as the drawing window does), so only the close box's own work
// can end the loop.
TEST_F(LifecycleTest, TheCloseBoxEndsTheProgramDuringARun) {
    startLongRun();
    QWidget other;
    other.show();
    form.show();
    QTimer::singleShot(0, &form, [this] { form.close(); });
    QTimer::singleShot(5000, &form, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(errorBoxes.empty());
}

struct AskedLoadCase {
    const char* name;
    bool answer;
    bool loads;  // the new file replaces the running plot
};

class AskBeforeLoadTest : public LifecycleTest,
                          public ::testing::WithParamInterface<AskedLoadCase> {};

TEST_P(AskBeforeLoadTest, AsksBeforeStoppingTheRun) {
    startLongRun();
    confirmAnswer = GetParam().answer;
    const int dialogsBefore = dialogsShown;
    dialogAnswers.push_back(plotFile("PD+3,+4;\r\nPU+5,+6;", QStringLiteral("short.mind")));
    form.Loadfile1->trigger();

    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("running"))) << questions[0].toStdString();
    EXPECT_EQ(dialogsShown - dialogsBefore, 1);
    EXPECT_EQ(form.plotRunning(), !GetParam().loads);
    EXPECT_EQ(form.loadedFile(),
              GetParam().loads ? QStringLiteral("short.mind") : QStringLiteral("long.mind"));
}

INSTANTIATE_TEST_SUITE_P(Answers, AskBeforeLoadTest,
                         ::testing::Values(AskedLoadCase{"Yes", true, true},
                                           AskedLoadCase{"No", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file that cannot be loaded says why and leaves the run alone, without a question.
TEST_F(LifecycleTest, AFailingLoadDuringARunAsksNothing) {
    startLongRun();
    dialogAnswers.push_back(dir.filePath(QStringLiteral("missing.mind")));
    form.Loadfile1->trigger();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(errorBoxes.size(), 1u);
    EXPECT_TRUE(form.plotRunning());
}

TEST_F(LifecycleTest, ALoadWithoutARunAsksNothing) {
    machine.settings.activationReset();
    dialogAnswers.push_back(plotFile("PD+3,+4;", QStringLiteral("a.mind")));
    form.Loadfile1->trigger();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(form.loadedFile(), QStringLiteral("a.mind"));
}

// The file named on the command line is given before the window is shown; it is loaded at the
// speed the activation reset sets, not at the 0 before it.
TEST_F(LifecycleTest, AFileGivenAtStartLoadsAfterTheActivationReset) {
    form.loadFile(plotFile("PD+3,+4;", QStringLiteral("start.mind")));
    EXPECT_EQ(form.loadedFile(), QString());
    EXPECT_EQ(form.Label9->text(), QStringLiteral("Label9"));

    ASSERT_TRUE(showActive(form));
    EXPECT_EQ(machine.settings.speed_factor, 1.0);
    EXPECT_EQ(form.loadedFile(), QStringLiteral("start.mind"));
    EXPECT_EQ(form.Label9->text(), QStringLiteral("1"));
    // The diagonal move's X period at speed 1.0, as "Load file" shows it.
    EXPECT_EQ(form.Label1->text(), QStringLiteral("   16.7"));
    EXPECT_TRUE(errorBoxes.empty());
}

struct MarkedSpeedCase {
    const char* name;
    const char* content;
    bool asked;
    bool answer;
    double speedAfter;
};

class MarkedSpeedTest : public LifecycleTest,
                        public ::testing::WithParamInterface<MarkedSpeedCase> {};

// A converted plot names the speed it was made for in its first line; the load asks before it
// times the records at another speed.
TEST_P(MarkedSpeedTest, ALoadAtAnotherSpeedOffersTheMarkedOne) {
    machine.settings.activationReset();
    confirmAnswer = GetParam().answer;
    dialogAnswers.push_back(plotFile(GetParam().content, QStringLiteral("marked.mind")));
    form.Loadfile1->trigger();
    ASSERT_EQ(questions.size(), GetParam().asked ? 1 : 0);
    if (GetParam().asked) {
        EXPECT_TRUE(questions[0].contains(QStringLiteral("speed 1.8")))
            << questions[0].toStdString();
        EXPECT_TRUE(questions[0].contains(QStringLiteral("speed 1.0")))
            << questions[0].toStdString();
    }
    EXPECT_EQ(machine.settings.speed_factor, GetParam().speedAfter);
    EXPECT_EQ(form.Low1->isChecked(), GetParam().speedAfter == 1.8);
    // The record is timed at the speed in force after the question, as a load at that speed
    // without a marker times it.
    const QString shown = form.Label1->text();
    machine.settings.speed_factor = GetParam().speedAfter;
    dialogAnswers.push_back(plotFile("PD+3,+4;", QStringLiteral("bare.mind")));
    form.Loadfile1->trigger();
    EXPECT_EQ(shown, form.Label1->text());
    EXPECT_EQ(form.Label9->text(), QStringLiteral("1"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, MarkedSpeedTest,
    ::testing::Values(MarkedSpeedCase{"SwitchAccepted", "# rate 1.8\r\nPD+3,+4;", true, true, 1.8},
                      MarkedSpeedCase{"SwitchRefused", "# rate 1.8\r\nPD+3,+4;", true, false, 1.0},
                      MarkedSpeedCase{"SameSpeed", "# rate 1\r\nPD+3,+4;", false, false, 1.0},
                      MarkedSpeedCase{"NoMarker", "PD+3,+4;", false, false, 1.0}),
    [](const auto& info) { return std::string(info.param.name); });

struct SpeedShownCase {
    const char* item;  // nullptr: the activation reset only
    const char* shown;
    const char* checked;
};

class SpeedShownTest : public FormFixture, public ::testing::WithParamInterface<SpeedShownCase> {};

TEST_P(SpeedShownTest, TheStatusBarAndTheCheckMarkShowTheSpeedInForce) {
    EXPECT_EQ(form.SpeedNotice->text(), QString());
    ASSERT_TRUE(showActive(form));
    if (GetParam().item) form.findChild<QAction*>(QString::fromLatin1(GetParam().item))->trigger();
    EXPECT_EQ(form.SpeedNotice->text(), QString::fromLatin1(GetParam().shown));
    for (const QAction* item : form.SpeedSetting1->actions()) {
        const bool expected =
            GetParam().checked && item->objectName() == QLatin1String(GetParam().checked);
        EXPECT_EQ(item->isChecked(), expected) << item->objectName().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Items, SpeedShownTest,
    ::testing::Values(SpeedShownCase{nullptr, "Speed normal (1.0)", "normal1"},
                      SpeedShownCase{"high1", "Speed high (0.6)", "high1"},
                      SpeedShownCase{"medium1", "Speed medium (1.2)", "medium1"},
                      SpeedShownCase{"Low1", "Speed slow (1.8)", "Low1"}),
    [](const auto& info) { return std::string(info.param.item ? info.param.item : "Start"); });

// Choosing the checked item again keeps it checked.
TEST_F(LifecycleTest, ChoosingTheSpeedInForceAgainKeepsItsCheckMark) {
    machine.settings.activationReset();
    form.Low1->trigger();
    form.Low1->trigger();
    EXPECT_TRUE(form.Low1->isChecked());
    EXPECT_EQ(form.SpeedNotice->text(), QStringLiteral("Speed slow (1.8)"));
}

}  // namespace
}  // namespace steptrace::ui::test
