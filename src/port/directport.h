// The parallel port through direct I/O instructions (x86 only), for machines where the
// process may use the port addresses itself (root, or CAP_SYS_RAWIO).
#pragma once

#include <cstdint>

#include "port/portdevice.h"

namespace steptrace {

// Grants itself the three registers at `base` .. `base` + 2 and executes the program's
// instructions as they are: a 16-bit output, an 8-bit input. The permission belongs to the
// thread that opened the port: open and use it on the same (main) thread.
class DirectPort : public PortDevice {
public:
    // Throws PortError when the permission is refused (EPERM without the capability) or the
    // processor has no I/O instructions.
    explicit DirectPort(std::uint16_t base);
    ~DirectPort() override;
    DirectPort(const DirectPort&) = delete;
    DirectPort& operator=(const DirectPort&) = delete;

    void outWord(std::uint16_t address, std::uint16_t value) override;
    std::uint8_t inByte(std::uint16_t address) override;

private:
    [[maybe_unused]] std::uint16_t base_;  // unread on processors without port instructions
};

}  // namespace steptrace
