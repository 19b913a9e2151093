// Telling of every port output before the device takes it.
#include "port/prewriteport.h"

#include <memory>
#include <utility>

namespace steptrace {

namespace {

// Stands between the caller and the device the inner factory opened. Each output goes to the
// callback first and to the device second, so the callback has address and value in hand even when
// the device's write throws or never returns. Reads and release() pass straight through.
class PreWritePort : public PortDevice {
public:
    PreWritePort(std::unique_ptr<PortDevice> device,
                 const PreWritePortFactory::BeforeWrite& beforeWrite)
        : device_(std::move(device)), beforeWrite_(beforeWrite) {}

    void outWord(std::uint16_t address, std::uint16_t value) override {
        if (beforeWrite_) beforeWrite_(address, value);
        device_->outWord(address, value);
    }
    std::uint8_t inByte(std::uint16_t address) override { return device_->inByte(address); }
    void release() noexcept override { device_->release(); }

private:
    std::unique_ptr<PortDevice> device_;
    const PreWritePortFactory::BeforeWrite& beforeWrite_;  // the factory's, which outlives it
};

}  // namespace

PreWritePortFactory::PreWritePortFactory(PortDeviceFactory& inner, BeforeWrite beforeWrite)
    : inner_(inner), beforeWrite_(std::move(beforeWrite)) {}

PortDeviceFactory::Opened PreWritePortFactory::open(std::uint16_t base) {
    Opened opened = inner_.open(base);
    // An open that gave no device keeps its null: a wrapper around null would look like a working
    // port to the caller and fail at its first use.
    if (opened.device)
        opened.device = std::make_unique<PreWritePort>(std::move(opened.device), beforeWrite_);
    return opened;
}

}  // namespace steptrace
