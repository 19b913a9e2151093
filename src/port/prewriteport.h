// Port devices that tell of every output just before the device underneath takes it: what a
// journal needs to name the head a byte puts there even when the program dies inside the write.
#pragma once

#include <cstdint>
#include <functional>

#include "port/portdevice.h"

namespace steptrace {

class PreWritePortFactory : public PortDeviceFactory {
public:
    // Runs on the thread that writes, before the device sees the output; must not throw.
    using BeforeWrite = std::function<void(std::uint16_t address, std::uint16_t value)>;

    // `inner` opens the devices that do the work; it must outlive this factory.
    PreWritePortFactory(PortDeviceFactory& inner, BeforeWrite beforeWrite);
    Opened open(std::uint16_t base) override;

private:
    PortDeviceFactory& inner_;
    BeforeWrite beforeWrite_;
};

}  // namespace steptrace
