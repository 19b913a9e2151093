// The window's run timeline on a test's virtual clock: a pause holds every timer's wait, the
// resume lets them go on later by the pause and the pen-settle time, as the real-time schedule
// does; ticks are run by the test, each followed by the after-tick call.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "resume/runtimeline.h"
#include "timing/virtualclock.h"

namespace steptrace::ui::test {

class VirtualTimeline final : public RunTimeline {
public:
    explicit VirtualTimeline(VirtualClock& clock) : clock_(clock) {}

    VirtualClock& clock() override { return clock_; }
    bool pause(MotionControl& motion) override {
        if (!motion.pause()) return false;
        heldAt_ = clock_.now();
        held_ = true;
        // Far enough that no wait ends while held.
        clock_.delayAll(kHeldMs);
        return true;
    }
    bool resume(MotionControl& motion, std::int32_t penSettleMs) override {
        if (!motion.resume()) return false;
        release(penSettleMs);
        return true;
    }
    void releaseHold() override { release(0); }
    void setAfterTick(std::function<void()> afterTick) override {
        afterTick_ = std::move(afterTick);
    }

    // Runs the ticks due before `timeMs`, then stands at `timeMs`.
    void runBefore(std::int64_t timeMs) {
        for (auto next = clock_.nextTickTime(); next && *next < timeMs;
             next = clock_.nextTickTime()) {
            clock_.step();
            if (afterTick_) afterTick_();
        }
        if (timeMs > clock_.now()) clock_.advanceTo(timeMs);
    }
    // Runs every tick while one is due before `limitMs`.
    void runToEnd(std::int64_t limitMs = 10'000'000) { runBefore(limitMs); }
    bool held() const { return held_; }

private:
    static constexpr std::int64_t kHeldMs = std::int64_t{1} << 40;

    void release(std::int32_t delayMs) {
        if (!held_) return;
        held_ = false;
        clock_.delayAll(clock_.now() - heldAt_ + delayMs - kHeldMs);
    }

    VirtualClock& clock_;
    std::function<void()> afterTick_;
    std::int64_t heldAt_ = 0;
    bool held_ = false;
};

}  // namespace steptrace::ui::test
