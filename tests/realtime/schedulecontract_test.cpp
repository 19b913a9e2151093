// The real-time schedule's timers keep the tick-timer contract in real time: changed from the
// test's thread through `exclusive`, as the window changes them, and from their handlers
// directly, as the motion control does.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include "common/tickcontract.h"
#include "common/timingallowance.h"
#include "timing/realtimeschedule.h"

namespace steptrace {
namespace {

using Clock = std::chrono::steady_clock;

// Whether the calling thread is running a handler of a ScheduledTimer.
thread_local bool inHandler = false;

// A timer of the schedule as the test sees it: a call from outside a handler goes through
// `exclusive`, one from inside a handler goes straight to the timer, and handlers are told
// this timer as their sender.
class ScheduledTimer final : public TickTimer {
public:
    explicit ScheduledTimer(RealTimeSchedule& schedule)
        : schedule_(schedule), timer_(schedule.createTimer()) {}
    ~ScheduledTimer() override {
        call([this] { timer_.reset(); });
    }
    ScheduledTimer(const ScheduledTimer&) = delete;
    ScheduledTimer& operator=(const ScheduledTimer&) = delete;

    void setEnabled(bool enabled) override {
        call([&] { timer_->setEnabled(enabled); });
    }
    bool enabled() const override {
        bool on = false;
        call([&] { on = timer_->enabled(); });
        return on;
    }
    void setInterval(std::uint32_t milliseconds) override {
        call([&] { timer_->setInterval(milliseconds); });
    }
    std::uint32_t interval() const override {
        std::uint32_t milliseconds = 0;
        call([&] { milliseconds = timer_->interval(); });
        return milliseconds;
    }
    void setOnTimer(Handler handler) override {
        Handler inner;
        if (handler) {
            inner = [this, handler = std::move(handler)](TickTimer&) {
                const Marked marked;
                handler(*this);
            };
        }
        call([&] { timer_->setOnTimer(std::move(inner)); });
    }
    void setOnError(ErrorHandler handler) override {
        ErrorHandler inner;
        if (handler) {
            inner = [this, handler = std::move(handler)](TickTimer&, std::exception_ptr error) {
                const Marked marked;
                handler(*this, std::move(error));
            };
        }
        call([&] { timer_->setOnError(std::move(inner)); });
    }
    void restartWait() override {
        call([&] { timer_->restartWait(); });
    }
    bool waitKept() const override {
        bool kept = false;
        call([&] { kept = timer_->waitKept(); });
        return kept;
    }

private:
    // Marks the calling thread as inside a handler for as long as it lives.
    struct Marked {
        Marked() { inHandler = true; }
        ~Marked() { inHandler = false; }
        Marked(const Marked&) = delete;
        Marked& operator=(const Marked&) = delete;
    };

    void call(const std::function<void()>& action) const {
        if (inHandler) {
            action();
        } else {
            schedule_.exclusive(action);
        }
    }

    RealTimeSchedule& schedule_;
    std::unique_ptr<TickTimer> timer_;
};

// The calling thread at a real-time priority below the schedule's (10), where permitted, for as
// long as it lives. The test's actions are timed as much as the ticks are: on a machine busy
// with other work an ordinary thread wakes from its sleep milliseconds late.
class RealTimeCaller {
public:
    RealTimeCaller() {
        pthread_getschedparam(pthread_self(), &policy_, &param_);
        sched_param param{};
        param.sched_priority = 5;
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    }
    ~RealTimeCaller() { pthread_setschedparam(pthread_self(), policy_, &param_); }
    RealTimeCaller(const RealTimeCaller&) = delete;
    RealTimeCaller& operator=(const RealTimeCaller&) = delete;

private:
    int policy_ = SCHED_OTHER;
    sched_param param_{};
};

// Time passes only inside runTo: the timeline is held between, while the test acts, so that its
// actions come before any tick due at that moment, as the contract has them, and no handler
// runs while the test's timers and records go.
struct ScheduleDriver {
    ScheduleDriver() {
        schedule.exclusive([this] { start = Clock::now(); });
    }
    std::unique_ptr<TickTimer> createTimer() { return std::make_unique<ScheduledTimer>(schedule); }
    void runTo(double time) {
        schedule.exclusive([this] { schedule.resumeTimeline(std::chrono::microseconds(0)); });
        std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double, std::milli>(time)));
        schedule.exclusive([this] { schedule.holdTimeline(); });
    }
    double now() const {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    static constexpr double kLateness = test::kWaitAllowanceMs;
    // The timeline counts whole milliseconds: an action counts from the last one before it, so
    // a wait it begins may end up to 1 ms before one full interval after the action.
    static constexpr double kEarliness = 1;
    static constexpr int kAttempts = test::kRealTimeAttempts;

    RealTimeCaller caller;
    RealTimeSchedule schedule{true};  // held until the first runTo
    Clock::time_point start;
};

INSTANTIATE_TYPED_TEST_SUITE_P(RealTimeSchedule, TickContract, ScheduleDriver);

}  // namespace
}  // namespace steptrace
