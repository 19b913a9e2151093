// The simulated plotter: port devices that keep what is written and read a settable status.
#include "port/simulatedport.h"

#include <limits>
#include <utility>

#include "text/messages.h"

namespace steptrace {

namespace {
constexpr std::size_t kAddressCount = std::size_t{std::numeric_limits<std::uint16_t>::max()} + 1;
}

SimulatedBus::SimulatedBus(std::function<std::int64_t()> clock, bool keepWrites)
    : clock_(std::move(clock)), keepWrites_(keepWrites), registers_(kAddressCount, 0) {}

void SimulatedBus::setStatus(std::uint8_t value) {
    status_ = value;
}

void SimulatedBus::record(std::uint16_t address, std::uint16_t value) {
    // The high byte of a word written at 0xFFFF lands on address 0: the space has 64 Ki addresses.
    registers_[address] = static_cast<std::uint8_t>(value & 0xFF);
    registers_[static_cast<std::uint16_t>(address + 1)] = static_cast<std::uint8_t>(value >> 8);
    ++writeCount_;
    if (keepWrites_) writes_.push_back({clock_ ? clock_() : 0, address, value});
}

SimulatedPort::SimulatedPort(SimulatedBus& bus, std::uint16_t base) : bus_(bus), base_(base) {}

void SimulatedPort::outWord(std::uint16_t address, std::uint16_t value) {
    bus_.record(address, value);
    const bool reachesData = address == base_ || static_cast<std::uint16_t>(address + 1) == base_;
    if (reachesData && bus_.machine()) bus_.machine()->dataWritten(bus_.dataRegister(base_));
}

std::uint8_t SimulatedPort::inByte(std::uint16_t address) {
    if (address == static_cast<std::uint16_t>(base_ + 1)) return bus_.status();
    return bus_.dataRegister(address);
}

SimulatedPortFactory::SimulatedPortFactory(SimulatedBus& bus) : bus_(bus) {}

PortDeviceFactory::Opened SimulatedPortFactory::open(std::uint16_t base) {
    return {std::make_unique<SimulatedPort>(bus_, base), messages::simulatedPlotterDevice(), {}};
}

}  // namespace steptrace
