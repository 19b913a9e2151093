// Port devices that tell a callback of every output, just before the device underneath takes it
// (what a journal needs to name the head a byte puts there, even when the program dies inside
// the write) or just after it took it (a write trace, a count of the writes made).
#pragma once

#include <cstdint>
#include <functional>

#include "port/portdevice.h"

namespace steptrace {

class WatchedPortFactory : public PortDeviceFactory {
public:
    enum class When { BeforeDevice, AfterDevice };
    // Runs on the thread that writes; must not throw. After the device, only a write it took
    // is told.
    using OnWrite = std::function<void(std::uint16_t address, std::uint16_t value)>;

    // `inner` opens the devices that do the work; it must outlive this factory.
    WatchedPortFactory(PortDeviceFactory& inner, When when, OnWrite onWrite);
    Opened open(std::uint16_t base) override;

private:
    PortDeviceFactory& inner_;
    When when_;
    OnWrite onWrite_;
};

}  // namespace steptrace
