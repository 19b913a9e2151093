// The program's two port operations: the 16-bit output to the data register and the 8-bit
// input from the status register, each on the device of its parallel port.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "motion/runstate.h"
#include "port/portdevice.h"

namespace steptrace {

// A base's device is opened the first time the base is used and kept for the rest of the
// program, so a write after that allocates nothing. Called on the main thread only.
class PortAccess {
public:
    PortAccess(RunState& run, PortDeviceFactory& factory);

    // One 16-bit output at `port`, on the device for base `port`: the low byte to `port`, the
    // high byte to `port` + 1. Throws PortError with the program's message on failure.
    void outPort(std::uint16_t port, std::uint16_t value);
    // One 8-bit input from `port`, on the device for base `port` - 1 (in 16 bits); the byte
    // becomes run.status_byte. Throws PortError with the program's message on failure, and
    // then leaves status_byte as it was. A device that went away throws its PortLostError
    // as it is, for the caller to say where the run stopped.
    void inPort(std::uint16_t port);
    // Lets other drivers have every open port until its next access: at the end of a run,
    // at "stop", after a failure.
    void release() noexcept;

    // Receives one text per base, when its device is first opened: the device's notice when
    // the hardware could not be used, otherwise which device is in use. A device that neither
    // names itself nor has a notice gives no text.
    void setOnNotice(std::function<void(const std::string&)> onNotice);
    // The text sent when the device of `base` was opened; empty while none has been.
    std::string noticeFor(std::uint16_t base) const;

private:
    struct OpenDevice {
        std::uint16_t base;
        std::unique_ptr<PortDevice> device;
        std::string notice;
    };

    PortDevice& deviceFor(std::uint16_t base);

    RunState& run_;
    PortDeviceFactory& factory_;
    std::function<void(const std::string&)> onNotice_;
    std::vector<OpenDevice> devices_;  // a handful at most: the bases the menu offers
};

}  // namespace steptrace
