// The threaded tick timer: the worker's wait and hand-over, and the GUI side of each tick.
#include "timing/qt/threadedtimer.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

#include <algorithm>
#include <utility>

namespace steptrace {

namespace {

// SCHED_FIFO priority of a Highest worker: above every ordinary thread, so that a busy
// machine does not delay the wake-up, and below the kernel's interrupt threads (50).
constexpr int kHighestFifoPriority = 10;

// The worker posts a tick this much ahead of the wait's end, so that the GUI thread's
// wake-up (tens of microseconds, more on a virtual machine whose idle core sleeps deeply)
// overlaps the end of the wait instead of adding to every period. The lead follows three
// quarters of the recent hand-over times, so the GUI thread seldom has to hold a tick back,
// and never more than the cap.
constexpr std::chrono::microseconds kMaxHandOverLead{200};

std::chrono::nanoseconds nextHandOverLead(std::chrono::nanoseconds lead,
                                          std::chrono::nanoseconds handOver) {
    const auto target = std::min<std::chrono::nanoseconds>(handOver * 3 / 4, kMaxHandOverLead);
    return (lead * 7 + target) / 8;
}

}  // namespace

ThreadedTimer::ThreadedTimer(QObject* parent) : QObject(parent) {}

ThreadedTimer::~ThreadedTimer() {
    {
        CheckedLock lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (worker_.joinable()) {
        worker_.join();
    }
}

void ThreadedTimer::setEnabled(bool enabled) {
    change([&] { enabled_ = enabled; });
}

void ThreadedTimer::setInterval(std::uint32_t milliseconds) {
    change([&] { interval_ = milliseconds; });
}

void ThreadedTimer::setThreadPriority(ThreadPriority priority) {
    if (priority == priority_) {
        return;
    }
    priority_ = priority;
    if (worker_.joinable()) {
        applyPriority();
    }
}

void ThreadedTimer::setOnTimer(Handler handler) {
    change([&] {
        handler_ = handler ? std::make_shared<const Handler>(std::move(handler)) : nullptr;
    });
}

void ThreadedTimer::setOnError(ErrorHandler handler) {
    onError_ = std::move(handler);
}

// Applies a property change and tells the worker when the timer starts or halts.
template <typename Apply>
void ThreadedTimer::change(Apply apply) {
    const bool wasTicking = ticking();
    apply();
    const bool nowTicking = ticking();
    if (nowTicking == wasTicking) {
        return;
    }
    {
        CheckedLock lock(mutex_);
        workerMayTick_ = nowTicking;
        if (nowTicking && wait_ == Wait::None) {
            wait_ = Wait::InProgress;
            waitEnd_ = Clock::now() + std::chrono::milliseconds(interval_);
        }
        // A tick posted but not yet handled is dropped, so that no handler runs after a halt.
        // Its wait's end is kept like that of any other halted wait: the other axis halted at
        // a record end, due at that very moment, then ticks at once when it is started again.
        if (!nowTicking && wait_ == Wait::HandedOver) {
            ++ticket_;
            wait_ = Wait::InProgress;
        }
    }
    // A halted worker is not woken: it sleeps through to its deadline, finds the timer
    // halted and then sleeps without a deadline.
    if (nowTicking) {
        if (!worker_.joinable()) {
            startWorker();
        }
        wake_.notify_one();
    }
}

void ThreadedTimer::startWorker() {
    worker_ = std::thread([this] { runWorker(); });
    applyPriority();
}

void ThreadedTimer::applyPriority() {
    sched_param param{};
    if (priority_ == ThreadPriority::Highest) {
        param.sched_priority = kHighestFifoPriority;
        // Where real-time scheduling is not permitted the worker stays at normal priority.
        pthread_setschedparam(worker_.native_handle(), SCHED_FIFO, &param);
    } else {
        pthread_setschedparam(worker_.native_handle(), SCHED_OTHER, &param);
    }
}

void ThreadedTimer::runWorker() {
    // The kernel may otherwise end a sleep up to 50 us late to merge wake-ups.
    prctl(PR_SET_TIMERSLACK, 1UL);
    CheckedLock lock(mutex_);
    while (!stopping_) {
        if (!workerMayTick_ || wait_ != Wait::InProgress) {
            lock.wait(wake_);
        } else if (const Clock::time_point postAt = waitEnd_ - handOverLead_;
                   Clock::now() < postAt) {
            lock.waitUntil(wake_, postAt);
        } else {
            wait_ = Wait::HandedOver;
            const std::uint64_t ticket = ++ticket_;
            lock.unlock();
            // Posted, so the tick is handled wherever the GUI thread takes its events,
            // modal loops included. The destructor joins this thread before the object
            // goes, and the object's destruction discards a post not yet handled.
            const Clock::time_point postedAt = Clock::now();
            QMetaObject::invokeMethod(
                this, [this, ticket, postedAt] { handleTick(ticket, postedAt); },
                Qt::QueuedConnection);
            lock.lock();
        }
    }
}

bool ThreadedTimer::waitKept() const {
    CheckedLock lock(mutex_);
    return !ticking() && wait_ == Wait::InProgress;
}

void ThreadedTimer::restartWait() {
    const bool nowTicking = ticking();
    {
        CheckedLock lock(mutex_);
        if (wait_ == Wait::InHandler) return;
        // A new ticket, so that a tick already posted finds itself dropped.
        ++ticket_;
        if (nowTicking) {
            wait_ = Wait::InProgress;
            waitEnd_ = Clock::now() + std::chrono::milliseconds(interval_);
        } else {
            wait_ = Wait::None;
        }
    }
    wake_.notify_one();
}

void ThreadedTimer::handleTick(std::uint64_t ticket, Clock::time_point postedAt) {
    Clock::time_point waitEnd;
    {
        CheckedLock lock(mutex_);
        // Stopped after the hand-over (and maybe started again): this tick is dropped.
        if (wait_ != Wait::HandedOver || ticket != ticket_) {
            return;
        }
        wait_ = Wait::InHandler;
        waitEnd = waitEnd_;
        handOverLead_ = nextHandOverLead(handOverLead_, Clock::now() - postedAt);
    }
    // A post that came in ahead of the wait's end holds the handler back until that end:
    // a tick never comes early. The lead keeps this to a few microseconds.
    while (Clock::now() < waitEnd) {
    }
    // A copy, because the handler may replace itself while it runs.
    const std::shared_ptr<const Handler> handler = handler_;
    std::exception_ptr error;
    try {
        (*handler)(*this);
    } catch (...) {
        // An exception must not reach the event loop; the timer stops for good instead.
        error = std::current_exception();
    }
    finishTick(error);
}

// The next wait begins now that the handler has returned, with the interval in force now.
void ThreadedTimer::finishTick(std::exception_ptr error) {
    if (error) {
        failed_ = true;
    }
    const bool nowTicking = ticking();
    {
        CheckedLock lock(mutex_);
        workerMayTick_ = nowTicking;
        if (nowTicking) {
            wait_ = Wait::InProgress;
            waitEnd_ = Clock::now() + std::chrono::milliseconds(interval_);
        } else {
            wait_ = Wait::None;
        }
    }
    if (nowTicking) {
        wake_.notify_one();
    }
    if (error && onError_) {
        onError_(*this, error);
    }
}

}  // namespace steptrace
