// The parallel port through direct I/O instructions (x86 only).
#include "port/directport.h"

#include <cerrno>

#include "text/messages.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define STEPTRACE_HAS_PORT_IO 1
#else
#define STEPTRACE_HAS_PORT_IO 0
#endif

namespace steptrace {

#if STEPTRACE_HAS_PORT_IO

namespace {

constexpr unsigned kRegisterCount = 3;  // data, status, control

// A word output touches `address` and `address` + 1, both of which must have been granted,
// or the instruction faults instead of failing.
bool granted(std::uint16_t base, std::uint16_t address, unsigned width) {
    return address >= base && address + width <= base + kRegisterCount;
}

}  // namespace

DirectPort::DirectPort(std::uint16_t base) : base_(base) {
    if (::ioperm(base, kRegisterCount, 1) != 0)
        throw PortError(messages::systemCallFailed("ioperm", errno));
}

DirectPort::~DirectPort() {
    ::ioperm(base_, kRegisterCount, 0);
}

void DirectPort::outWord(std::uint16_t address, std::uint16_t value) {
    if (!granted(base_, address, 2)) throw PortError(messages::addressOutsidePort());
    ::outw(value, address);
}

std::uint8_t DirectPort::inByte(std::uint16_t address) {
    if (!granted(base_, address, 1)) throw PortError(messages::addressOutsidePort());
    return ::inb(address);
}

#else

DirectPort::DirectPort(std::uint16_t base) : base_(base) {
    throw PortError(messages::directPortAccessUnsupported());
}

DirectPort::~DirectPort() = default;

void DirectPort::outWord(std::uint16_t, std::uint16_t) {
    throw PortError(messages::directPortAccessUnsupported());
}

std::uint8_t DirectPort::inByte(std::uint16_t) {
    throw PortError(messages::directPortAccessUnsupported());
}

#endif

}  // namespace steptrace
