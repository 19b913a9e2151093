// Access to the PC I/O port space at one parallel port's base address.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace steptrace {

// A port access the device refused; the message names the reason.
class PortError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A device that went away during use (unplugged, its driver unloaded, its hardware silent):
// the kernel answers ENODEV or EIO, and nothing more can be written to it.
class PortLostError : public PortError {
public:
    PortLostError(const std::string& device, int err, const std::string& message)
        : PortError(message), device_(device), err_(err) {}
    const std::string& device() const { return device_; }
    int error() const { return err_; }  // the errno value

private:
    std::string device_;
    int err_;
};

// One parallel port: the data register at `base`, the status register at `base` + 1.
class PortDevice {
public:
    virtual ~PortDevice() = default;
    // One 16-bit output at `address`: the low byte goes to `address`, the high byte to
    // `address` + 1.
    virtual void outWord(std::uint16_t address, std::uint16_t value) = 0;
    // One 8-bit input from `address`.
    virtual std::uint8_t inByte(std::uint16_t address) = 0;
    // Lets other drivers have the port until the next access; a device that shares the port
    // with nobody has nothing to do. Never throws: it is called on the ways out of a run,
    // after a failure too.
    virtual void release() noexcept {}
};

// Chooses the device for a base address the first time the program uses that address.
class PortDeviceFactory {
public:
    struct Opened {
        std::unique_ptr<PortDevice> device;
        // The device actually used, for the operator: "/dev/parport0", "direct port I/O",
        // "simulated plotter".
        std::string description;
        std::string notice;  // non-empty when the hardware could not be used, saying why
    };
    virtual ~PortDeviceFactory() = default;
    virtual Opened open(std::uint16_t base) = 0;
};

}  // namespace steptrace
