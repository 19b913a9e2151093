// The parallel port through the Linux ppdev driver (/dev/parportN): no I/O privilege needed,
// only access to the device file.
#pragma once

#include <cstdint>
#include <string>

#include "port/portdevice.h"

namespace steptrace {

// Serves the data register (writes at `base`) and the status register (reads at `base` + 1).
// The port stays claimed for as long as the object lives, so no other driver writes the data
// lines between two ticks.
class PpdevPort : public PortDevice {
public:
    // Opens and claims the device; throws PortError naming the device and the system error.
    PpdevPort(const std::string& devicePath, std::uint16_t base);
    ~PpdevPort() override;
    PpdevPort(const PpdevPort&) = delete;
    PpdevPort& operator=(const PpdevPort&) = delete;

    // The low byte goes to the data register; the high byte belongs to the read-only status
    // register, which ignores it, so it is not sent.
    void outWord(std::uint16_t address, std::uint16_t value) override;
    std::uint8_t inByte(std::uint16_t address) override;

private:
    std::string devicePath_;
    std::uint16_t base_;
    int fd_;
};

}  // namespace steptrace
