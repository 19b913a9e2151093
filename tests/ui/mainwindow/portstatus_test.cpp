// The port as the window shows it: the live status byte, the port device notice in the status
// bar, and the error box of a port that fails.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QTextOption>
#include <memory>
#include <string>
#include <vector>

#include "port/hardwareportfactory.h"
#include "text/messages.h"
#include "ui/mainwindow/formfixture.h"
#include "ui/mainwindow/textconv.h"
#include "ui/uitestsupport.h"

namespace steptrace::ui::test {
namespace {

using PortStatusTest = FormFixture;

// The notice as it reads: without the word joiner that keeps "I/O" whole.
QString noticeRead(const TForm1& form) {
    return QString(form.PortNotice->text()).remove(QChar(0x2060));
}

struct StatusCase {
    const char* name;
    std::uint8_t status;
    const char* shown;
};

class StatusDisplayTest : public FormFixture, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusDisplayTest, ShowsTheStatusByteInDecimalAtEachPoll) {
    machine.settings.activationReset();
    bus.setStatus(GetParam().status);
    clock.runUntil(9);
    EXPECT_EQ(form.Label7->text(), QString());
    clock.runUntil(10);
    EXPECT_EQ(form.Label7->text(), QString::fromLatin1(GetParam().shown));
    EXPECT_EQ(machine.run.status_byte, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Values, StatusDisplayTest,
                         ::testing::Values(StatusCase{"NoLimitSwitch", 0x7F, "127"},
                                           StatusCase{"SelectLow", 0x6F, "111"},
                                           StatusCase{"BusyAndSelectLow", 0xEF, "239"},
                                           StatusCase{"AllLow", 0x00, "0"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortStatusTest, NothingIsReadOrShownBeforeTheActivationReset) {
    clock.runUntil(1000);
    EXPECT_EQ(form.Label7->text(), QString());
    EXPECT_EQ(noticeRead(form), QString());
}

TEST_F(PortStatusTest, StatusBarNamesTheSimulatedPlotterChosenOnPurpose) {
    machine.settings.activationReset();
    clock.runUntil(10);
    EXPECT_EQ(noticeRead(form), QStringLiteral("Parallel port at 0x378: simulated plotter"));
}

// A machine without a parallel port: the hardware factory falls back to the simulated plotter.
class NoHardwareTest : public FormFixture {
protected:
    NoHardwareTest() { ports.choose(hardware); }

    HardwarePortFactory hardware{bus, STEPTRACE_FIXTURES "/proc-noport",
                                 STEPTRACE_FIXTURES "/no-such-folder"};
};

std::string noPortAt(std::uint16_t base) {
    return messages::simulatedPlotter(base, messages::noParallelPortListed());
}

TEST_F(NoHardwareTest, StatusBarSaysWhyTheSimulatedPlotterIsUsed) {
    machine.settings.activationReset();
    clock.runUntil(30);
    EXPECT_EQ(noticeRead(form), toQString(noPortAt(0x378)));
    EXPECT_TRUE(form.PortNotice->isVisibleTo(&form));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(errorBoxes.empty());
}

// At every width the label may have, the notice wraps at blanks, or at the slashes of a path,
// never inside "I/O" or a word.
TEST_F(NoHardwareTest, TheNoticeWrapsOnlyBetweenWords) {
    machine.settings.activationReset();
    clock.runUntil(30);
    const QString text = form.PortNotice->text();
    ASSERT_TRUE(noticeRead(form).contains(QStringLiteral("I/O")));
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    for (int width = 100; width <= 800; ++width) {
        QTextLayout layout(text, form.PortNotice->font());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (line.textStart() + line.textLength() >= text.size()) continue;
            const QString shown =
                text.mid(line.textStart(), line.textLength()).remove(QChar(0x2060));
            const bool atBlank = shown.endsWith(QLatin1Char(' '));
            const bool inPath = shown.endsWith(QLatin1Char('/')) && !shown.endsWith(u"I/");
            EXPECT_TRUE(atBlank || inPath)
                << "at " << width << " px a line ends in \"" << shown.toStdString() << "\"";
        }
        layout.endLayout();
    }
}

// Each step: a port command, then the notice after the next status poll (or at once, when the
// poll has been stopped).
struct PortStep {
    QAction* TForm1::*command;
    std::uint16_t shownBase;  // 0: no notice, no device has been opened at the base yet
};

// The notice follows the base in use, back and forth, including bases opened before.
TEST_F(NoHardwareTest, StatusBarNamesTheDeviceOfTheCurrentBase) {
    machine.settings.activationReset();
    clock.runUntil(10);
    const std::vector<PortStep> steps = {{&TForm1::N3BC1, 0x3BC},
                                         {&TForm1::N3781, 0x378},
                                         {&TForm1::N3BC1, 0x3BC},
                                         {&TForm1::N2781, 0x278},
                                         {&TForm1::N3781, 0x378}};
    for (const PortStep& step : steps) {
        (form.*step.command)->trigger();
        clock.runUntil(clock.now() + 10);
        EXPECT_EQ(noticeRead(form), toQString(noPortAt(step.shownBase)))
            << "after choosing " << (form.*step.command)->text().toStdString();
    }
}

// After "stop" no port is read until the next run; the notice then changes with the command.
TEST_F(NoHardwareTest, StatusBarFollowsTheCommandWhileThePollIsStopped) {
    machine.settings.activationReset();
    clock.runUntil(10);
    form.N3BC1->trigger();
    clock.runUntil(20);
    form.Button3->click();
    const std::vector<PortStep> steps = {
        {&TForm1::N3781, 0x378}, {&TForm1::N2681, 0}, {&TForm1::N3BC1, 0x3BC}};
    for (const PortStep& step : steps) {
        (form.*step.command)->trigger();
        const QString expected = step.shownBase ? toQString(noPortAt(step.shownBase)) : QString();
        EXPECT_EQ(noticeRead(form), expected)
            << "after choosing " << (form.*step.command)->text().toStdString();
    }
}

// Refuses every read or every write with the reason "wire cut".
class FailingPorts : public PortDeviceFactory {
public:
    explicit FailingPorts(bool failWrites) : failWrites_(failWrites) {}
    Opened open(std::uint16_t) override {
        return {std::make_unique<Device>(failWrites_), "failing port", {}};
    }

private:
    class Device : public PortDevice {
    public:
        explicit Device(bool failWrites) : failWrites_(failWrites) {}
        void outWord(std::uint16_t, std::uint16_t) override {
            if (failWrites_) throw PortError("wire cut");
        }
        std::uint8_t inByte(std::uint16_t) override {
            if (!failWrites_) throw PortError("wire cut");
            return 0x7F;
        }

    private:
        bool failWrites_;
    };
    bool failWrites_;
};

struct FailureCase {
    const char* name;
    bool failWrites;
    std::uint16_t address;  // of the access that fails
    std::int64_t time;      // ms: the status poll at 10, the first Y tick at 13
};

class PortFailureTest : public FormFixture, public ::testing::WithParamInterface<FailureCase> {
protected:
    PortFailureTest() { ports.choose(failing); }

    FailingPorts failing{GetParam().failWrites};
    QTemporaryDir dir;
};

TEST_P(PortFailureTest, StopsEveryTimerAndShowsOneErrorBoxAfterTheTick) {
    machine.settings.activationReset();
    const QString path = dir.filePath(QStringLiteral("plot.mind"));
    writeFile(path, "PD+3,+4;");
    dialogAnswers.push_back(path);
    form.Loadfile1->trigger();
    form.Button1->click();

    clock.runUntil(GetParam().time);
    // Stopped within the failing tick, reported only once the tick has returned.
    for (const TickTimer* timer : {ThreadedTimer3, ThreadedTimer5, ThreadedTimer6}) {
        EXPECT_FALSE(timer->enabled());
    }
    EXPECT_TRUE(errorBoxes.empty());
    QApplication::processEvents();
    clock.runUntil(1000);
    QApplication::processEvents();

    ASSERT_EQ(errorBoxes.size(), 1u);
    EXPECT_EQ(errorBoxes[0].text, toQString(messages::errorBoxText(
                                      messages::portAccessFailed(GetParam().address, "wire cut"))));
    EXPECT_EQ(errorBoxes[0].caption, QStringLiteral("ui_tests"));
    EXPECT_EQ(noticeRead(form), QStringLiteral("Parallel port at 0x378: failing port"));
}

INSTANTIATE_TEST_SUITE_P(Accesses, PortFailureTest,
                         ::testing::Values(FailureCase{"StatusRead", false, 0x379, 10},
                                           FailureCase{"AxisWrite", true, 0x378, 13}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace steptrace::ui::test
