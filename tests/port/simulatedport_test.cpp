// The simulated plotter: registers, status, kept writes and the factory.
#include "port/simulatedport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace steptrace {
namespace {

// Pins down the simulated plotter from the bus outward: first the registers, status and write
// record of the bus, then ports as views on it, then the factory that hands them out. A write
// through a port lands in the bus, where the test reads it back, and a status set on the bus is
// what a port reads at its base plus one. Ports hold no registers of their own, so those on one
// bus see each other's writes.
TEST(SimulatedBus, StartsWithNoLimitSwitchAndClearRegisters) {
    SimulatedBus bus;
    EXPECT_EQ(bus.status(), 0x7F);
    EXPECT_EQ(bus.dataRegister(0x378), 0);
    EXPECT_EQ(bus.writeCount(), 0u);
}

TEST(SimulatedBus, WordGoesLowByteToAddressHighByteToTheNext) {
    SimulatedBus bus;
    bus.record(0x278, 0xAB13);
    EXPECT_EQ(bus.dataRegister(0x278), 0x13);
    EXPECT_EQ(bus.dataRegister(0x279), 0xAB);
    // 19 is a word with a zero high byte, so it also clears the 0xAB left at 0x279.
    bus.record(0x278, 19);
    EXPECT_EQ(bus.dataRegister(0x278), 19);
    EXPECT_EQ(bus.dataRegister(0x279), 0);
    EXPECT_EQ(bus.dataRegister(0x27A), 0);
}

TEST(SimulatedBus, HighByteOfTheLastAddressWrapsToZero) {
    SimulatedBus bus;
    // The high byte belongs at 0xFFFF + 1, which is 0 in 16 bits.
    bus.record(0xFFFF, 0x5AA5);
    EXPECT_EQ(bus.dataRegister(0xFFFF), 0xA5);
    EXPECT_EQ(bus.dataRegister(0x0000), 0x5A);
}

TEST(SimulatedBus, KeepsWritesStampedWithItsClockOnlyWhenAsked) {
    std::int64_t now = 0;
    SimulatedBus keeping([&now] { return now; }, true);
    SimulatedBus counting([&now] { return now; });
    // Both buses share the one clock variable; setting it inside the loop gives each the same two
    // times.
    for (SimulatedBus* bus : {&keeping, &counting}) {
        now = 13;
        bus->record(0x378, 5);
        now = 17;
        bus->record(0x3BC, 0x0102);
    }
    // The record keeps the full word 0x0102, while the register at that address holds only its low
    // byte, 0x02.
    EXPECT_EQ(keeping.writes(), (std::vector<PortWrite>{{13, 0x378, 5}, {17, 0x3BC, 0x0102}}));
    EXPECT_EQ(keeping.writeCount(), 2u);
    EXPECT_TRUE(counting.writes().empty());
    // Writes are counted even when they are not kept.
    EXPECT_EQ(counting.writeCount(), 2u);
    EXPECT_EQ(counting.dataRegister(0x3BC), 0x02);
}

TEST(SimulatedBus, WithoutAClockWritesAreStampedZero) {
    SimulatedBus bus({}, true);
    bus.record(0x378, 1);
    ASSERT_EQ(bus.writes().size(), 1u);
    EXPECT_EQ(bus.writes()[0].time, 0);
}

TEST(SimulatedPort, StatusRegisterReadsTheBusStatusOthersReadBack) {
    SimulatedBus bus;
    SimulatedPort port(bus, 0x3BC);
    // Puts 0x17 at 0x3BC and 0x42 at 0x3BD, the status address of this port.
    port.outWord(0x3BC, 0x4217);
    bus.setStatus(0x6F);
    EXPECT_EQ(port.inByte(0x3BD), 0x6F);  // not the 0x42 written there
    EXPECT_EQ(port.inByte(0x3BC), 0x17);
    // Neither setting the status nor reading counts as a write.
    EXPECT_EQ(bus.writeCount(), 1u);
}

TEST(SimulatedPort, PortsOnOneBusShareStatusAndRegisters) {
    SimulatedBus bus;
    SimulatedPort first(bus, 0x378);
    SimulatedPort second(bus, 0x278);
    bus.setStatus(0xEF);
    EXPECT_EQ(first.inByte(0x379), 0xEF);
    EXPECT_EQ(second.inByte(0x279), 0xEF);
    // The address in the call picks the register, not the base the port was opened with.
    first.outWord(0x278, 9);
    EXPECT_EQ(second.inByte(0x278), 9);
}

TEST(SimulatedPortFactory, OpensANamedPortOnItsBusWithoutNotice) {
    SimulatedBus bus;
    SimulatedPortFactory factory(bus);
    PortDeviceFactory::Opened opened = factory.open(0x268);
    ASSERT_NE(opened.device, nullptr);
    EXPECT_TRUE(opened.notice.empty());
    EXPECT_EQ(opened.description, "simulated plotter");
    opened.device->outWord(0x268, 0x1F);
    EXPECT_EQ(bus.dataRegister(0x268), 0x1F);
    bus.setStatus(0x5F);
    EXPECT_EQ(opened.device->inByte(0x269), 0x5F);
}

}  // namespace
}  // namespace steptrace
