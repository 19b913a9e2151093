// The parallel port through the Linux ppdev driver (/dev/parportN): no I/O privilege needed,
// only access to the device file.
#pragma once

#include <cstdint>
#include <string>

#include "port/portdevice.h"

namespace steptrace {

// Another driver holds the port: going round it by direct I/O would fight that driver.
class PortHeldError : public PortError {
public:
    using PortError::PortError;
};

// Serves the data register (writes at `base`) and the status register (reads at `base` + 1).
//
// The port is registered for exclusive access (PPEXCL), so no other driver (lp, CUPS through
// it) can register on it while the device is open, and our claims never wait for one. The
// first write claims the port and keeps it until release(): no other driver writes the data
// lines between two ticks. Between runs, a status read claims the port only for that read.
class PpdevPort : public PortDevice {
public:
    // Opens the device, asks for exclusive access and tries a claim, so that a port another
    // driver holds is known at once. Throws PortError: a refused open names the lp group, a
    // held port (PortHeldError) names the usual holders; otherwise the device and the system's
    // reason.
    PpdevPort(const std::string& devicePath, std::uint16_t base);
    // Releases the claim, then closes.
    ~PpdevPort() override;
    PpdevPort(const PpdevPort&) = delete;
    PpdevPort& operator=(const PpdevPort&) = delete;

    // The low byte goes to the data register; the high byte belongs to the read-only status
    // register, which ignores it, so it is not sent. Throws PortLostError on ENODEV or EIO.
    void outWord(std::uint16_t address, std::uint16_t value) override;
    std::uint8_t inByte(std::uint16_t address) override;
    void release() noexcept override;

private:
    void claim();
    [[noreturn]] void fail(const char* request, int err) const;

    std::string devicePath_;
    std::uint16_t base_;
    int fd_;
    bool claimed_ = false;
};

}  // namespace steptrace
