// The parallel port through the Linux ppdev driver (/dev/parportN).
#include "port/ppdevport.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "text/messages.h"

namespace steptrace {

PpdevPort::PpdevPort(const std::string& devicePath, std::uint16_t base)
    : devicePath_(devicePath), base_(base), fd_(::open(devicePath.c_str(), O_RDWR | O_CLOEXEC)) {
    if (fd_ < 0) throw PortError(messages::systemCallFailed(devicePath_, errno));
    if (::ioctl(fd_, PPCLAIM) != 0) {
        const int err = errno;
        ::close(fd_);
        throw PortError(messages::systemCallFailed(devicePath_ + " PPCLAIM", err));
    }
}

// Closing releases the claim; the data lines keep the last byte written.
PpdevPort::~PpdevPort() {
    ::close(fd_);
}

void PpdevPort::outWord(std::uint16_t address, std::uint16_t value) {
    if (address != base_) throw PortError(messages::addressOutsidePort());
    unsigned char data = static_cast<unsigned char>(value & 0xFF);
    if (::ioctl(fd_, PPWDATA, &data) != 0)
        throw PortError(messages::systemCallFailed(devicePath_ + " PPWDATA", errno));
}

std::uint8_t PpdevPort::inByte(std::uint16_t address) {
    if (address != static_cast<std::uint16_t>(base_ + 1))
        throw PortError(messages::addressOutsidePort());
    unsigned char status = 0;
    if (::ioctl(fd_, PPRSTATUS, &status) != 0)
        throw PortError(messages::systemCallFailed(devicePath_ + " PPRSTATUS", errno));
    return status;
}

}  // namespace steptrace
