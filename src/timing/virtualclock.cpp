// The virtual clock: tick timers whose waits end at exact virtual milliseconds.
#include "timing/virtualclock.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace steptrace {

class VirtualClock::Timer final : public TickTimer {
public:
    Timer(VirtualClock& clock, std::size_t index) : clock_(clock), index_(index) {}
    ~Timer() override { clock_.timers_[index_] = nullptr; }

    void setEnabled(bool enabled) override {
        change([&] { enabled_ = enabled; });
    }
    bool enabled() const override { return enabled_; }
    void setInterval(std::uint32_t milliseconds) override {
        change([&] { interval_ = milliseconds; });
    }
    std::uint32_t interval() const override { return interval_; }
    void setOnTimer(Handler handler) override {
        change([&] {
            handler_ = handler ? std::make_shared<const Handler>(std::move(handler)) : nullptr;
        });
    }
    void setOnError(ErrorHandler handler) override { onError_ = std::move(handler); }
    bool waitKept() const override { return !ticking() && wait_ == Wait::InProgress; }
    void restartWait() override {
        if (wait_ == Wait::InHandler) return;
        wait_ = Wait::None;
        if (ticking()) beginWait();
    }

    // When this timer's next tick is due, if it can tick; a wait whose end has passed while
    // the timer was halted is due at once.
    std::optional<std::int64_t> dueTime() const {
        if (!ticking() || wait_ != Wait::InProgress) {
            return std::nullopt;
        }
        return std::max(waitEnd_, clock_.now_);
    }

    void tick() {
        wait_ = Wait::InHandler;
        // A copy, because the handler may replace itself while it runs.
        const std::shared_ptr<const Handler> handler = handler_;
        // Kept outside the object, which the handler may destroy.
        VirtualClock& clock = clock_;
        const std::size_t index = index_;
        std::exception_ptr error;
        try {
            (*handler)(*this);
        } catch (...) {
            error = std::current_exception();
        }
        if (clock.timers_[index] != this) {
            return;
        }
        if (error) {
            failed_ = true;
            wait_ = Wait::None;
            if (onError_) {
                onError_(*this, error);
            }
            return;
        }
        // The next wait begins when the handler has returned (handlers take no time here).
        wait_ = Wait::None;
        if (ticking()) {
            beginWait();
        }
    }

    std::optional<std::int64_t> waitEnd() const {
        if (wait_ != Wait::InProgress) return std::nullopt;
        return waitEnd_;
    }
    void setWaitEnd(std::optional<std::int64_t> end) {
        wait_ = end ? Wait::InProgress : Wait::None;
        waitEnd_ = end.value_or(0);
    }
    void delay(std::int64_t ms) {
        if (wait_ == Wait::InProgress) waitEnd_ += ms;
    }

private:
    enum class Wait {
        None,        // no wait in progress: the next start begins a full wait
        InProgress,  // waiting until waitEnd_, or halted with that end kept
        InHandler,   // the handler is running; the next wait begins when it returns
    };

    bool ticking() const { return enabled_ && interval_ != 0 && handler_ && !failed_; }

    void beginWait() {
        wait_ = Wait::InProgress;
        waitEnd_ = clock_.now_ + interval_;
    }

    template <typename Apply>
    void change(Apply apply) {
        const bool wasTicking = ticking();
        apply();
        if (!wasTicking && ticking() && wait_ == Wait::None) {
            beginWait();
        }
    }

    VirtualClock& clock_;
    std::size_t index_;  // into the clock's timers, which is also the creation order
    bool enabled_ = false;
    std::uint32_t interval_ = 0;  // ms
    std::shared_ptr<const Handler> handler_;
    ErrorHandler onError_;
    bool failed_ = false;  // the handler threw: never ticks again
    Wait wait_ = Wait::None;
    std::int64_t waitEnd_ = 0;  // ms; meaningful while wait_ is InProgress
};

VirtualClock::VirtualClock() = default;
VirtualClock::~VirtualClock() = default;

std::unique_ptr<TickTimer> VirtualClock::createTimer() {
    auto timer = std::make_unique<Timer>(*this, timers_.size());
    timers_.push_back(timer.get());
    return timer;
}

void VirtualClock::advanceTo(std::int64_t time) {
    if (time < now_) {
        throw std::invalid_argument("VirtualClock: time cannot go backwards");
    }
    runTicksBefore(time);
    now_ = time;
}

void VirtualClock::runUntil(std::int64_t time) {
    advanceTo(time);
    runTicksBefore(time + 1);
}

bool VirtualClock::step() {
    const std::optional<Due> due = earliestDue();
    if (!due) {
        return false;
    }
    runTick(*due);
    return true;
}

std::optional<std::int64_t> VirtualClock::nextTickTime() const {
    const std::optional<Due> due = earliestDue();
    if (!due) {
        return std::nullopt;
    }
    return due->time;
}

void VirtualClock::delayAll(std::int64_t ms) {
    for (Timer* timer : timers_) {
        if (timer != nullptr) timer->delay(ms);
    }
}

std::optional<std::int64_t> VirtualClock::waitEnd(const TickTimer& timer) const {
    return timerOf(timer).waitEnd();
}

void VirtualClock::setWaitEnd(TickTimer& timer, std::optional<std::int64_t> end) {
    timerOf(timer).setWaitEnd(end);
}

VirtualClock::Timer& VirtualClock::timerOf(const TickTimer& timer) const {
    for (Timer* own : timers_) {
        if (own == &timer) return *own;
    }
    throw std::invalid_argument("VirtualClock: not a timer of this clock");
}

std::optional<VirtualClock::Due> VirtualClock::earliestDue() const {
    std::optional<Due> earliest;
    for (std::size_t index = 0; index < timers_.size(); ++index) {
        if (timers_[index] == nullptr) {
            continue;
        }
        const std::optional<std::int64_t> time = timers_[index]->dueTime();
        // Strictly earlier only: on a tie the timer created first keeps its place.
        if (time && (!earliest || *time < earliest->time)) {
            earliest = Due{*time, index};
        }
    }
    return earliest;
}

// Handlers may start and stop timers, so the earliest due tick is looked up afresh after
// every tick.
void VirtualClock::runTicksBefore(std::int64_t limit) {
    for (std::optional<Due> due = earliestDue(); due && due->time < limit; due = earliestDue()) {
        runTick(*due);
    }
}

void VirtualClock::runTick(const Due& due) {
    now_ = due.time;
    timers_[due.index]->tick();
}

}  // namespace steptrace
