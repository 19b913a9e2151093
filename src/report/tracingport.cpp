// Reporting every port output of a run as it is made.
#include "report/tracingport.h"

#include <memory>
#include <utility>

namespace steptrace::report {

namespace {

class TracingPort : public PortDevice {
public:
    TracingPort(std::unique_ptr<PortDevice> device, const TracingPortFactory::OnWrite& onWrite)
        : device_(std::move(device)), onWrite_(onWrite) {}

    void outWord(std::uint16_t address, std::uint16_t value) override {
        // Only a write the device took is reported.
        device_->outWord(address, value);
        onWrite_(address, value);
    }
    std::uint8_t inByte(std::uint16_t address) override { return device_->inByte(address); }
    void release() noexcept override { device_->release(); }

private:
    std::unique_ptr<PortDevice> device_;
    const TracingPortFactory::OnWrite& onWrite_;  // the factory's, which outlives its ports
};

}  // namespace

TracingPortFactory::TracingPortFactory(PortDeviceFactory& inner, OnWrite onWrite)
    : inner_(inner), onWrite_(std::move(onWrite)) {}

PortDeviceFactory::Opened TracingPortFactory::open(std::uint16_t base) {
    Opened opened = inner_.open(base);
    opened.device = std::make_unique<TracingPort>(std::move(opened.device), onWrite_);
    return opened;
}

}  // namespace steptrace::report
