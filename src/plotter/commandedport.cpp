// The plotter model behind the port: passed through for the simulated plotter, fed by the
// writes for a real one.
#include "plotter/commandedport.h"

#include <utility>

#include "text/messages.h"

namespace steptrace {

CommandedPort::CommandedPort(std::unique_ptr<PortDevice> device, std::uint16_t base,
                             PlotterModel& model)
    : device_(std::move(device)), base_(base), model_(model) {}

void CommandedPort::outWord(std::uint16_t address, std::uint16_t value) {
    device_->outWord(address, value);
    // The model gets the low byte alone, so 0x0112 arrives as 0x12. Writes to addresses other than
    // the base go to the device and leave the model untouched.
    if (address == base_) model_.dataWritten(static_cast<std::uint8_t>(value & 0xFF));
}

std::uint8_t CommandedPort::inByte(std::uint16_t address) {
    return device_->inByte(address);
}

void CommandedPort::release() noexcept {
    device_->release();
}

CommandedPortFactory::CommandedPortFactory(PortDeviceFactory& devices, PlotterModel& model)
    : devices_(devices), model_(model) {}

void CommandedPortFactory::setOnOpened(std::function<void(PlotterKind)> onOpened) {
    onOpened_ = std::move(onOpened);
}

PortDeviceFactory::Opened CommandedPortFactory::open(std::uint16_t base) {
    Opened opened = devices_.open(base);
    // The kind is decided by an exact match of the description text. A device described in other
    // words is wrapped and reported as Commanded.
    const bool simulated = opened.description == messages::simulatedPlotterDevice();
    if (!simulated) {
        opened.device = std::make_unique<CommandedPort>(std::move(opened.device), base, model_);
    }
    // Called after any wrapping but before the caller has the device. If opening throws, the
    // callback is not told of this base.
    if (onOpened_) onOpened_(simulated ? PlotterKind::Simulated : PlotterKind::Commanded);
    return opened;
}

}  // namespace steptrace
