// The port choice on a machine without a parallel port: the simulated plotter with a notice.
#include "port/hardwareportfactory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

#include "common/ppdevstandin.h"
#include "text/messages.h"

namespace steptrace {
namespace {

class HardwarePortFactoryWithoutPort : public testing::TestWithParam<std::uint16_t> {};

TEST_P(HardwarePortFactoryWithoutPort, FallsBackToTheSimulatedPlotterAndSaysWhy) {
    const std::uint16_t base = GetParam();
    SimulatedBus fallback;
    HardwarePortFactory factory(fallback, STEPTRACE_FIXTURES "/proc-noport",
                                STEPTRACE_FIXTURES "/no-such-folder");
    PortDeviceFactory::Opened opened = factory.open(base);

    EXPECT_EQ(opened.notice, messages::simulatedPlotter(base, messages::noParallelPortListed()));
    EXPECT_EQ(opened.description, "simulated plotter");
    ASSERT_NE(opened.device, nullptr);
    opened.device->outWord(base, 0x13);
    EXPECT_EQ(fallback.dataRegister(base), 0x13);
    fallback.setStatus(0x3F);
    EXPECT_EQ(opened.device->inByte(static_cast<std::uint16_t>(base + 1)), 0x3F);
}

INSTANTIATE_TEST_SUITE_P(MenuBases, HardwarePortFactoryWithoutPort,
                         testing::Values(0x378, 0x3BC, 0x278, 0x268, 0x000),
                         [](const auto& info) { return "Base" + std::to_string(info.param); });

TEST(HardwarePortFactory, NoticeNamesTheBaseAndTheReason) {
    SimulatedBus fallback;
    HardwarePortFactory factory(fallback, STEPTRACE_FIXTURES "/proc-noport");
    EXPECT_EQ(factory.open(0x3BC).notice,
              "No parallel port at 0x3BC (no /dev/parport device or parport I/O range listed at "
              "this address): using the simulated plotter");
}

// 0x3BC is listed neither as a parport entry nor as a parport range, even though the tree
// lists ports at other bases.
TEST(HardwarePortFactory, PortsAtOtherBasesDoNotCount) {
    SimulatedBus fallback;
    HardwarePortFactory factory(fallback, STEPTRACE_FIXTURES "/proc",
                                STEPTRACE_FIXTURES "/no-such-folder");
    EXPECT_EQ(factory.open(0x3BC).notice,
              messages::simulatedPlotter(0x3BC, messages::noParallelPortListed()));
}

// parport0 at 0x378 is the stand-in device. A held port is not gone round by direct I/O, which
// would write under the holder's feet; a refused open is, and both reasons are kept.
TEST(HardwarePortFactory, HeldPortIsNotUsedAtAll) {
    test::PpdevStandin standin("claim-ebusy");
    int directOpens = 0;
    const HardwarePort hardware =
        openHardwarePort(0x378, {STEPTRACE_FIXTURES "/proc", standin.devRoot(), [&](std::uint16_t) {
                                     ++directOpens;
                                     return std::unique_ptr<PortDevice>();
                                 }});
    EXPECT_EQ(hardware.device, nullptr);
    EXPECT_EQ(hardware.reason, messages::portHeldByAnotherDriver(standin.path()));
    EXPECT_TRUE(hardware.listed);
    EXPECT_EQ(directOpens, 0);
}

TEST(HardwarePortFactory, RefusedOpenTriesDirectIoAndKeepsBothReasons) {
    test::PpdevStandin standin("open-eacces");
    SimulatedBus fallback;
    HardwarePortFactory factory(fallback,
                                {STEPTRACE_FIXTURES "/proc", standin.devRoot(),
                                 [](std::uint16_t) -> std::unique_ptr<PortDevice> {
                                     throw PortError(messages::systemCallFailed("ioperm", EPERM));
                                 }});
    EXPECT_EQ(
        factory.open(0x378).notice,
        messages::portNotUsable(0x378, messages::portOpenRefused(standin.path(), EACCES) + "; " +
                                           messages::systemCallFailed("ioperm", EPERM)));
}

}  // namespace
}  // namespace steptrace
