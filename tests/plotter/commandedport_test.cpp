// The plotter model behind the port: fed by a real port's data-register writes, left to the
// simulated plotter's bus otherwise.
#include "plotter/commandedport.h"

#include <gtest/gtest.h>

#include <vector>

#include "port/simulatedport.h"

namespace steptrace {
namespace {

constexpr std::uint16_t kBase = 0x378;

// A real port that keeps what it is sent.
class KeptWritesPort : public PortDevice {
public:
    explicit KeptWritesPort(std::vector<std::uint16_t>& kept) : kept_(kept) {}
    void outWord(std::uint16_t address, std::uint16_t value) override {
        kept_.push_back(address);
        kept_.push_back(value);
    }
    std::uint8_t inByte(std::uint16_t) override { return 0x7F; }

private:
    std::vector<std::uint16_t>& kept_;
};

class KeptWritesPorts : public PortDeviceFactory {
public:
    Opened open(std::uint16_t) override {
        return {std::make_unique<KeptWritesPort>(kept), "/dev/parport0", {}};
    }
    std::vector<std::uint16_t> kept;
};

TEST(CommandedPort, DataRegisterWritesReachTheDeviceAndTheModel) {
    KeptWritesPorts real;
    PlotterModel model;
    CommandedPortFactory factory(real, model);
    std::vector<PlotterKind> kinds;
    factory.setOnOpened([&kinds](PlotterKind kind) { kinds.push_back(kind); });
    const auto port = factory.open(kBase).device;

    port->outWord(kBase, 0x0001);      // X rising edge, +X, pen down: a step
    port->outWord(kBase + 2, 0x0000);  // the control register: the X line stays high
    port->outWord(kBase, 0x0001);      // no edge: no step
    port->outWord(kBase, 0x1C00);      // the high byte goes to base + 1; X drops
    port->outWord(kBase, 0x0001);      // a rising edge again: a step

    EXPECT_EQ(real.kept, (std::vector<std::uint16_t>{kBase, 1, kBase + 2, 0, kBase, 1, kBase,
                                                     0x1C00, kBase, 1}));
    EXPECT_EQ(model.x(), 4002);
    EXPECT_EQ(model.penDownSteps(), 2);
    EXPECT_EQ(kinds, std::vector<PlotterKind>{PlotterKind::Commanded});
}

// The simulated plotter is the model itself: its bus moves it and its switches are what the
// status register reads.
TEST(CommandedPort, SimulatedPlotterIsReportedAsTheModelItself) {
    SimulatedBus bus;
    PlotterModel model({8000, 6000, 7999, 3000});
    bus.attach(&model);
    SimulatedPortFactory simulated(bus);
    CommandedPortFactory factory(simulated, model);
    std::vector<PlotterKind> kinds;
    factory.setOnOpened([&kinds](PlotterKind kind) { kinds.push_back(kind); });
    const auto port = factory.open(kBase).device;

    port->outWord(kBase, 0x0001);
    EXPECT_EQ(model.x(), 8000);
    EXPECT_EQ(port->inByte(kBase + 1), 111);  // SELECT low: the +X switch
    EXPECT_EQ(kinds, std::vector<PlotterKind>{PlotterKind::Simulated});
}

}  // namespace
}  // namespace steptrace
