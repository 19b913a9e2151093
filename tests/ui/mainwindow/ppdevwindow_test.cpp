// The window on a ppdev port, the stand-in device behind it: the bytes of a run, when the
// port is claimed and released, and the faults the window reports.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTemporaryDir>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "common/ppdevstandin.h"
#include "common/twinbytes.h"
#include "plotter/commandedport.h"
#include "plotter/plottermodel.h"
#include "port/hardwareportfactory.h"
#include "text/messages.h"
#include "ui/mainwindow/formfixture.h"
#include "ui/mainwindow/textconv.h"

namespace steptrace::ui::test {
namespace {

using Calls = std::vector<std::string>;

// Direct I/O refused, as an ordinary user meets it: the tests never reach the machine's ports.
std::unique_ptr<PortDevice> refuseDirectIo(std::uint16_t) {
    throw PortError(messages::systemCallFailed("ioperm", EPERM));
}

class PpdevWindowTest : public FormFixture {
protected:
    explicit PpdevWindowTest(const std::string& fault = {}) : standin(fault) {
        ports.choose(commanded);
        machine.settings.activationReset();
    }

    std::string load(const std::string& content) {
        const QString path = dir.filePath(QStringLiteral("plot%1.mind").arg(dialogsShown));
        writeFile(path, content);
        dialogAnswers.push_back(path);
        form.Loadfile1->trigger();
        return path.toStdString();
    }

    // The calls from the first claim that a write followed.
    std::vector<std::string> runCalls() const {
        const Calls calls = standin.calls();
        auto firstWrite = calls.begin();
        while (firstWrite != calls.end() && firstWrite->rfind("PPWDATA", 0) != 0) ++firstWrite;
        return Calls(firstWrite == calls.begin() ? firstWrite : firstWrite - 1, calls.end());
    }

    steptrace::test::PpdevStandin standin;
    // The fixture's /proc lists parport0 at 0x378; its device is the stand-in.
    HardwarePortFactory hardware{
        bus, PortSystem{STEPTRACE_FIXTURES "/proc", standin.devRoot(), refuseDirectIo}};
    // Wired as the program wires it: the written bytes also reach the plotter model.
    PlotterModel plotter;
    CommandedPortFactory commanded{hardware, plotter};
    QTemporaryDir dir;
};

// Ties: both axes tick at the same milliseconds all through the diagonals.
TEST_F(PpdevWindowTest, RunWithTiesWritesTheTwinsBytesInOrderAndReleasesAtTheEnd) {
    const std::string plot = load("PD+10,+10;PU-6,+6;PD+3,+4;");
    form.Button1->click();
    clock.runUntil(5000);

    const std::vector<int> expected = steptrace::test::twinBytes(plot);
    ASSERT_GT(expected.size(), 30u);
    EXPECT_EQ(standin.dataWritten(), expected);
    const Calls run = runCalls();
    EXPECT_EQ(run.front(), "PPCLAIM");
    const auto lastWrite = std::find_if(run.rbegin(), run.rend(), [](const std::string& call) {
        return call.rfind("PPWDATA", 0) == 0;
    });
    ASSERT_NE(lastWrite, run.rend());
    EXPECT_EQ(*(lastWrite.base()), "PPRELEASE");
    EXPECT_EQ(form.PortNotice->text(),
              QString::fromStdString("Parallel port at 0x378: " + standin.path()));
    EXPECT_TRUE(errorBoxes.empty());
}

TEST_F(PpdevWindowTest, StopReleasesThePort) {
    load("PD+40,+0;");
    form.Button1->click();
    clock.runUntil(55);
    form.Button3->click();
    const Calls calls = standin.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "PPRELEASE");
    EXPECT_EQ(standin.dataWritten().size(), 5u);
}

TEST_F(PpdevWindowTest, BetweenRunsTheStatusPollClaimsOnlyForItsRead) {
    clock.runUntil(25);
    const Calls calls = standin.calls();
    EXPECT_EQ(calls, (Calls{"open", "PPEXCL", "PPCLAIM", "PPRELEASE", "PPCLAIM", "PPRSTATUS 127",
                            "PPRELEASE", "PPCLAIM", "PPRSTATUS 127", "PPRELEASE"}));
    EXPECT_EQ(form.Label7->text(), QStringLiteral("127"));
}

class PpdevWindowLostTest : public PpdevWindowTest {
protected:
    PpdevWindowLostTest() : PpdevWindowTest("write-enodev:7") {}
};

// "PD+3,+4;" takes 7 writes; the second record fails at its first write.
TEST_F(PpdevWindowLostTest, DeviceGoneMidRunStopsTheRunNamingTheRecord) {
    const std::string plot = load("PD+3,+4;PD+3,+0;");
    form.Button1->click();
    clock.runUntil(5000);
    QApplication::processEvents();

    ASSERT_EQ(errorBoxes.size(), 1u);
    EXPECT_EQ(
        errorBoxes[0].text,
        toQString(messages::errorBoxText(messages::portFailedAtRecord(standin.path(), 2, ENODEV))));
    EXPECT_EQ(standin.dataWritten().size(), 7u);
    const Calls calls = standin.calls();
    ASSERT_GE(calls.size(), 2u);
    const std::vector<int> twin = steptrace::test::twinBytes(plot);
    ASSERT_GT(twin.size(), 7u);
    EXPECT_EQ(calls.end()[-2], "PPWDATA " + std::to_string(twin[7]) + " ENODEV");
    EXPECT_EQ(calls.back(), "PPRELEASE ENODEV");  // let go, though the device is gone
    for (const TickTimer* timer : {ThreadedTimer3, ThreadedTimer5, ThreadedTimer6}) {
        EXPECT_FALSE(timer->enabled());
    }
}

struct OpenFaultCase {
    const char* name;
    const char* fault;
};

class PpdevWindowOpenFault : public PpdevWindowTest,
                             public testing::WithParamInterface<OpenFaultCase> {
protected:
    PpdevWindowOpenFault() : PpdevWindowTest(GetParam().fault) {}
};

// The window goes on with the simulated plotter and says why in its status bar; the device
// gets no write.
TEST_P(PpdevWindowOpenFault, NoticeGivesTheOneLineAndTheDeviceGetsNothing) {
    load("PD+3,+4;");
    form.Button1->click();
    clock.runUntil(1000);

    const std::string fault = GetParam().fault;
    const std::string reason = fault == "open-eacces"
                                   ? messages::portOpenRefused(standin.path(), EACCES) + "; " +
                                         messages::systemCallFailed("ioperm", EPERM)
                                   : messages::portHeldByAnotherDriver(standin.path());
    EXPECT_EQ(form.PortNotice->text(), toQString(messages::portNotUsable(0x378, reason)));
    EXPECT_TRUE(standin.dataWritten().empty());
    EXPECT_EQ(bus.writeCount(), 7u);  // the simulated plotter ran the plot
    EXPECT_TRUE(errorBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Faults, PpdevWindowOpenFault,
                         testing::Values(OpenFaultCase{"OpenRefused", "open-eacces"},
                                         OpenFaultCase{"ClaimBusy", "claim-ebusy"},
                                         OpenFaultCase{"ExclusiveRefused", "claim-enxio"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace steptrace::ui::test
