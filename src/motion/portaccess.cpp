// The program's two port operations, each on the device of its parallel port.
#include "motion/portaccess.h"

#include <utility>

#include "text/messages.h"

namespace steptrace {

namespace {

// A notice from the factory takes precedence over the description. For base 0x378 and
// "/dev/parport0" the text is "Parallel port at 0x378: /dev/parport0"; with both empty, deviceFor
// sends nothing.
std::string openingNotice(std::uint16_t base, const PortDeviceFactory::Opened& opened) {
    if (!opened.notice.empty()) return opened.notice;
    if (opened.description.empty()) return {};
    return messages::portInUse(base, opened.description);
}

}  // namespace

PortAccess::PortAccess(RunState& run, PortDeviceFactory& factory) : run_(run), factory_(factory) {}

void PortAccess::setOnNotice(std::function<void(const std::string&)> onNotice) {
    onNotice_ = std::move(onNotice);
}

void PortAccess::outPort(std::uint16_t port, std::uint16_t value) {
    try {
        deviceFor(port).outWord(port, value);
    } catch (const PortLostError&) {
        // Rethrown as it is, because the next clause would replace it with a plain PortError and
        // hide the lost device.
        throw;
    } catch (const PortError& e) {
        throw PortError(messages::portAccessFailed(port, e.what()));
    }
}

void PortAccess::inPort(std::uint16_t port) {
    // Status port 0x379 gives base 0x378, the key outPort uses, so both directions share one open
    // device.
    const auto base = static_cast<std::uint16_t>(port - 1);
    try {
        run_.status_byte = deviceFor(base).inByte(port);
    } catch (const PortLostError&) {
        throw;
    } catch (const PortError& e) {
        throw PortError(messages::portAccessFailed(port, e.what()));
    }
}

void PortAccess::release() noexcept {
    // The entries stay in the list, so a later access finds its device without a second notice.
    for (OpenDevice& open : devices_) open.device->release();
}

std::string PortAccess::noticeFor(std::uint16_t base) const {
    for (const OpenDevice& open : devices_) {
        if (open.base == base) return open.notice;
    }
    return {};
}

// The returned reference stays valid when devices_ grows, since each device is held by pointer.
PortDevice& PortAccess::deviceFor(std::uint16_t base) {
    for (const OpenDevice& open : devices_) {
        if (open.base == base) return *open.device;
    }
    // If this throws, nothing has been stored and the next access tries again.
    PortDeviceFactory::Opened opened = factory_.open(base);
    // Kept before the notice goes out, so that a failing notice handler cannot make the
    // device open a second time.
    devices_.push_back({base, std::move(opened.device), openingNotice(base, opened)});
    const std::string notice = devices_.back().notice;
    if (onNotice_ && !notice.empty()) onNotice_(notice);
    return *devices_.back().device;
}

}  // namespace steptrace
