// The plotter model behind whatever port the program drives: the simulated plotter's own
// machine, or a copy of every data byte written to a real port (the commanded path).
//
// Chosen once, where the program makes its port devices: the factory wraps each real device so
// that its data-register writes also reach the model; the simulated plotter already has the
// model attached to its bus and is passed through as it is.
#pragma once

#include <cstdint>
#include <functional>

#include "plotter/plottermodel.h"
#include "port/portdevice.h"

namespace steptrace {

// Which kind of device a base opened.
enum class PlotterKind {
    Simulated,  // the model is the plotter: its switches drive the status register
    Commanded,  // a real port: the model follows the bytes written, its switches mean nothing
};

// A real port device whose writes to the data register also go to the model.
class CommandedPort : public PortDevice {
public:
    CommandedPort(std::unique_ptr<PortDevice> device, std::uint16_t base, PlotterModel& model);

    // Writes to the device first: a write the device refuses never reaches the model.
    void outWord(std::uint16_t address, std::uint16_t value) override;
    std::uint8_t inByte(std::uint16_t address) override;
    void release() noexcept override;

private:
    std::unique_ptr<PortDevice> device_;
    std::uint16_t base_;
    PlotterModel& model_;
};

class CommandedPortFactory : public PortDeviceFactory {
public:
    // `devices` and `model` must outlive the factory and its devices.
    CommandedPortFactory(PortDeviceFactory& devices, PlotterModel& model);

    Opened open(std::uint16_t base) override;

    // Told which kind each newly opened base is, on the thread that opens it (inside a tick).
    void setOnOpened(std::function<void(PlotterKind)> onOpened);

private:
    PortDeviceFactory& devices_;
    PlotterModel& model_;
    std::function<void(PlotterKind)> onOpened_;
};

}  // namespace steptrace
