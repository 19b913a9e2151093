// The program's tick timer: a worker thread per timer waits, the GUI thread runs the handler.
//
// The worker only waits and hands over: it sleeps until the end of the timer's wait (an
// absolute deadline on the steady clock), posts the tick to this object, and sleeps again
// until the GUI thread has run the handler and begun the next wait. Every decision (start,
// halt, drop, the next deadline) is made on the GUI thread. All member functions must be
// called on the thread the timer lives in, and a timer must not be destroyed by its own
// handler.
#pragma once

#include <QObject>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <thread>

#include "timing/checkedmutex.h"
#include "timing/ticktimer.h"

namespace steptrace {

class ThreadedTimer : public QObject, public TickTimer {
    Q_OBJECT

public:
    enum class ThreadPriority { Normal, Highest };

    explicit ThreadedTimer(QObject* parent = nullptr);
    // Stops the worker and waits for it; a tick already posted is never handled.
    ~ThreadedTimer() override;

    void setEnabled(bool enabled) override;
    bool enabled() const override { return enabled_; }
    void setInterval(std::uint32_t milliseconds) override;
    std::uint32_t interval() const override { return interval_; }
    void setOnTimer(Handler handler) override;
    void setOnError(ErrorHandler handler) override;
    void restartWait() override;
    bool waitKept() const override;

    // Highest: the worker waits under SCHED_FIFO, where that is permitted.
    void setThreadPriority(ThreadPriority priority);

private:
    using Clock = std::chrono::steady_clock;

    enum class Wait {
        None,        // no wait in progress: the next start begins a full wait
        InProgress,  // waiting until waitEnd_, or halted with that end kept
        HandedOver,  // the tick is posted to the GUI thread
        InHandler,   // the handler is running; the next wait begins when it returns
    };

    bool ticking() const { return enabled_ && interval_ != 0 && handler_ && !failed_; }
    template <typename Apply>
    void change(Apply apply);
    void startWorker();
    void applyPriority();
    void runWorker();
    void handleTick(std::uint64_t ticket, Clock::time_point postedAt);
    void finishTick(std::exception_ptr error);

    // Used on the GUI thread only.
    bool enabled_ = false;
    std::uint32_t interval_ = 0;  // ms
    ThreadPriority priority_ = ThreadPriority::Normal;
    std::shared_ptr<const Handler> handler_;
    ErrorHandler onError_;
    bool failed_ = false;  // the handler threw: never ticks again

    // Shared with the worker.
    mutable CheckedMutex mutex_;
    std::condition_variable wake_;
    bool stopping_ GUARDED_BY(mutex_) = false;  // the timer is being destroyed: the worker leaves
    bool workerMayTick_ GUARDED_BY(mutex_) = false;  // ticking() as last told to the worker
    Wait wait_ GUARDED_BY(mutex_) = Wait::None;
    Clock::time_point waitEnd_ GUARDED_BY(mutex_);  // meaningful while wait_ is InProgress
    // Numbers the hand-overs, so that a dropped one stays dropped.
    std::uint64_t ticket_ GUARDED_BY(mutex_) = 0;
    // How far ahead of a wait's end the tick is posted.
    std::chrono::nanoseconds handOverLead_ GUARDED_BY(mutex_){0};

    std::thread worker_;  // started at the first start, so an idle timer costs nothing
};

}  // namespace steptrace
