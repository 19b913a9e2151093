// "Start plotter", "stop" and "Load file" during a run, on the virtual clock.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QTemporaryDir>
#include <ostream>
#include <string>
#include <vector>

#include "ui/mainwindow/formfixture.h"
#include "ui/uitestsupport.h"

namespace steptrace {

void PrintTo(const PortWrite& write, std::ostream* os) {
    *os << "{" << write.time << " ms, 0x" << std::hex << write.address << std::dec << ", "
        << write.value << "}";
}

namespace ui::test {
namespace {

constexpr std::uint16_t kDataRegister = 0x378;  // the port base after the activation reset

class RunTest : public FormFixture {
protected:
    RunTest() { machine.settings.activationReset(); }

    // Loads `content` through "Load file", answering the dialog with a new file.
    void load(const std::string& content) {
        const QString path = dir.filePath(QStringLiteral("plot%1.mind").arg(dialogsShown));
        writeFile(path, content);
        dialogAnswers.push_back(path);
        form.Loadfile1->trigger();
    }

    QTemporaryDir dir;
};

// The move of the window's worked example: X period 16.7 ms (17 ms, one tick more: 4), Y 12.5
// ms (13 ms, 4 ticks). Y ends the record with its 4th tick at 52 ms, and that ends the plot.
TEST_F(RunTest, StartPlotterRunsTheLoadedPlotToItsEnd) {
    load("PD+3,+4;");
    form.Button1->click();
    clock.runUntil(1000);

    // X writes X direction 0 | step level; Y writes Y direction 8 | step level 4 or 0.
    const std::vector<PortWrite> expected = {
        {13, kDataRegister, 12}, {17, kDataRegister, 1},  {26, kDataRegister, 8},
        {34, kDataRegister, 0},  {39, kDataRegister, 12}, {51, kDataRegister, 1},
        {52, kDataRegister, 8},
    };
    EXPECT_EQ(bus.writes(), expected);
    EXPECT_FALSE(ThreadedTimer5->enabled());
    EXPECT_FALSE(ThreadedTimer6->enabled());
    EXPECT_TRUE(ThreadedTimer3->enabled());
    EXPECT_EQ(form.Label7->text(), QStringLiteral("127"));
    EXPECT_TRUE(errorBoxes.empty());
}

TEST_F(RunTest, StopHaltsTheAxesAndFreezesTheStatusDisplay) {
    load("PD+30,+0;");
    form.Button1->click();
    clock.runUntil(55);
    ASSERT_EQ(bus.writeCount(), 5u);
    ASSERT_EQ(form.Label7->text(), QStringLiteral("127"));

    form.Button3->click();
    bus.setStatus(0x6F);
    clock.runUntil(1000);

    EXPECT_EQ(bus.writeCount(), 5u);
    EXPECT_EQ(bus.writes().back(), (PortWrite{50, kDataRegister, 1}));
    EXPECT_EQ(form.Label7->text(), QStringLiteral("127"));
    EXPECT_EQ(machine.run.status_byte, 127);
    for (const TickTimer* timer : {ThreadedTimer3, ThreadedTimer5, ThreadedTimer6}) {
        EXPECT_FALSE(timer->enabled());
    }
}

struct LoadDuringRunCase {
    const char* name;
    const char* answer;  // "plot": a new plot file; "": cancel; else a file that does not exist
    bool runGoesOn;
    std::size_t errorBoxes;
};

class LoadDuringRunTest : public RunTest,
                          public ::testing::WithParamInterface<LoadDuringRunCase> {};

// Two X moves, ticks 10 ms apart; the load comes after the third tick. The new plot is
// shorter, so the cursor it leaves names the old second move: a run that went on would step it.
TEST_P(LoadDuringRunTest, OnlyASuccessfulLoadEndsTheRun) {
    load("PD+30,+0;PD-30,+0;");
    form.Button1->click();
    clock.runUntil(35);
    ASSERT_EQ(bus.writeCount(), 3u);
    const auto plotTicks = static_cast<std::size_t>(machine.plot.table.find({1, 1})->Xsteps +
                                                    machine.plot.table.find({1, 2})->Xsteps);

    const std::string answer = GetParam().answer;
    if (answer == "plot") {
        load("PU+5,+5;");
    } else {
        dialogAnswers.push_back(answer.empty() ? QString() : dir.filePath(answer.c_str()));
        form.Loadfile1->trigger();
    }
    clock.runUntil(1000);

    EXPECT_EQ(bus.writeCount(), GetParam().runGoesOn ? plotTicks : 3u);
    EXPECT_EQ(errorBoxes.size(), GetParam().errorBoxes);
}

INSTANTIATE_TEST_SUITE_P(Loads, LoadDuringRunTest,
                         ::testing::Values(LoadDuringRunCase{"Succeeds", "plot", false, 0},
                                           LoadDuringRunCase{"Cancelled", "", true, 0},
                                           LoadDuringRunCase{"Fails", "missing.mind", true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ui::test
}  // namespace steptrace
