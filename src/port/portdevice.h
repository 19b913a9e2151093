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

// One parallel port: the data register at `base`, the status register at `base` + 1.
class PortDevice {
public:
    virtual ~PortDevice() = default;
    // One 16-bit output at `address`: the low byte goes to `address`, the high byte to
    // `address` + 1.
    virtual void outWord(std::uint16_t address, std::uint16_t value) = 0;
    // One 8-bit input from `address`.
    virtual std::uint8_t inByte(std::uint16_t address) = 0;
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
