// Telling of every port output, before or after the device takes it.
#include "port/watchedport.h"

#include <memory>
#include <utility>

namespace steptrace {

namespace {

// Stands between the caller and the device the inner factory opened, and calls the callback on one
// side of each output, as the factory's When says. When the device throws, a callback set for
// after it is skipped, while one set for before it has already run. Reads and release() pass
// straight through.
class WatchedPort : public PortDevice {
public:
    WatchedPort(std::unique_ptr<PortDevice> device, WatchedPortFactory::When when,
                const WatchedPortFactory::OnWrite& onWrite)
        : device_(std::move(device)), when_(when), onWrite_(onWrite) {}

    void outWord(std::uint16_t address, std::uint16_t value) override {
        // One flag guards both calls, so a write is told once at most.
        const bool before = when_ == WatchedPortFactory::When::BeforeDevice;
        if (before && onWrite_) onWrite_(address, value);
        device_->outWord(address, value);
        if (!before && onWrite_) onWrite_(address, value);
    }
    std::uint8_t inByte(std::uint16_t address) override { return device_->inByte(address); }
    void release() noexcept override { device_->release(); }

private:
    std::unique_ptr<PortDevice> device_;
    WatchedPortFactory::When when_;
    const WatchedPortFactory::OnWrite& onWrite_;  // the factory's, which outlives its ports
};

}  // namespace

WatchedPortFactory::WatchedPortFactory(PortDeviceFactory& inner, When when, OnWrite onWrite)
    : inner_(inner), when_(when), onWrite_(std::move(onWrite)) {}

PortDeviceFactory::Opened WatchedPortFactory::open(std::uint16_t base) {
    Opened opened = inner_.open(base);
    // A null device stays null, so the caller can still see that nothing was opened.
    if (opened.device)
        opened.device = std::make_unique<WatchedPort>(std::move(opened.device), when_, onWrite_);
    return opened;
}

}  // namespace steptrace
