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
    if (fd_ < 0) {
        const int err = errno;
        if (err == EACCES || err == EPERM)
            throw PortError(messages::portOpenRefused(devicePath_, err));
        throw PortError(messages::systemCallFailed(devicePath_, err));
    }
    try {
        // Exclusive access must be asked for before the first claim registers us.
        if (::ioctl(fd_, PPEXCL) != 0) fail("PPEXCL", errno);
        claim();
        release();
    } catch (const PortError&) {
        ::close(fd_);
        throw;
    }
}

PpdevPort::~PpdevPort() {
    release();
    ::close(fd_);
}

// With exclusive access, a claim fails with ENXIO when another driver has registered on the
// port, and EBUSY when the port is taken: both mean another driver has it.
void PpdevPort::claim() {
    if (claimed_) return;
    if (::ioctl(fd_, PPCLAIM) != 0) {
        const int err = errno;
        if (err == EBUSY || err == ENXIO)
            throw PortHeldError(messages::portHeldByAnotherDriver(devicePath_));
        fail("PPCLAIM", err);
    }
    claimed_ = true;
}

void PpdevPort::release() noexcept {
    if (!claimed_) return;
    claimed_ = false;
    // A device that went away cannot be released; closing it ends the claim all the same.
    ::ioctl(fd_, PPRELEASE);
}

void PpdevPort::outWord(std::uint16_t address, std::uint16_t value) {
    if (address != base_) throw PortError(messages::addressOutsidePort());
    claim();
    unsigned char data = static_cast<unsigned char>(value & 0xFF);
    if (::ioctl(fd_, PPWDATA, &data) != 0) fail("PPWDATA", errno);
}

std::uint8_t PpdevPort::inByte(std::uint16_t address) {
    if (address != static_cast<std::uint16_t>(base_ + 1))
        throw PortError(messages::addressOutsidePort());
    // Outside a run the port is claimed for this read only.
    const bool forThisRead = !claimed_;
    claim();
    unsigned char status = 0;
    const int result = ::ioctl(fd_, PPRSTATUS, &status);
    const int err = errno;
    if (forThisRead) release();
    if (result != 0) fail("PPRSTATUS", err);
    return status;
}

void PpdevPort::fail(const char* request, int err) const {
    const std::string message = messages::systemCallFailed(devicePath_ + " " + request, err);
    if (err == ENODEV || err == EIO) throw PortLostError(devicePath_, err, message);
    throw PortError(message);
}

}  // namespace steptrace
