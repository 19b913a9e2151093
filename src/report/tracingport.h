// Port devices that report every output before handing it to the device underneath: the
// write trace of steptrace-sim, printed as the run goes instead of being kept, and the count of
// writes of steptrace-plot.
#pragma once

#include <cstdint>
#include <functional>

#include "port/portdevice.h"

namespace steptrace::report {

class TracingPortFactory : public PortDeviceFactory {
public:
    using OnWrite = std::function<void(std::uint16_t address, std::uint16_t value)>;

    // `inner` opens the devices that do the work; it must outlive this factory.
    TracingPortFactory(PortDeviceFactory& inner, OnWrite onWrite);
    Opened open(std::uint16_t base) override;

private:
    PortDeviceFactory& inner_;
    OnWrite onWrite_;
};

}  // namespace steptrace::report
