// A mutex whose use the compiler checks. Under clang with -Wthread-safety, a member marked
// GUARDED_BY(m) may be touched only with m held, and a function marked REQUIRES(m) called only
// with m held; scripts/check-locks.sh compiles the files that use it so. A function whose lock
// is held by whoever calls it through a std::function (a lambda given to an owner that takes the
// lock first) carries the REQUIRES mark itself, `[&]() REQUIRES(m) { ... }`: the analysis cannot
// follow the call through std::function, so the mark states the owner's rule where the lambda is
// written. Under gcc the marks are empty and the mutex is a plain std::mutex.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define STEPTRACE_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define STEPTRACE_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) STEPTRACE_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY STEPTRACE_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) STEPTRACE_THREAD_ANNOTATION(guarded_by(x))
#define REQUIRES(...) STEPTRACE_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) STEPTRACE_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) STEPTRACE_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define EXCLUDES(...) STEPTRACE_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define RETURN_CAPABILITY(x) STEPTRACE_THREAD_ANNOTATION(lock_returned(x))

namespace steptrace {

class CAPABILITY("mutex") CheckedMutex {
public:
    void lock() ACQUIRE() { mutex_.lock(); }
    void unlock() RELEASE() { mutex_.unlock(); }

private:
    friend class CheckedLock;
    std::mutex mutex_;
};

// Holds a CheckedMutex from construction to destruction, except where it is let go on purpose
// (unlock, then lock again). A wait on a condition variable lets go while it waits; the
// analysis counts the mutex as held throughout, which is what the code after the wait sees.
class SCOPED_CAPABILITY CheckedLock {
public:
    explicit CheckedLock(CheckedMutex& mutex) ACQUIRE(mutex) : lock_(mutex.mutex_) {}
    ~CheckedLock() RELEASE() {}
    CheckedLock(const CheckedLock&) = delete;
    CheckedLock& operator=(const CheckedLock&) = delete;

    void lock() ACQUIRE() { lock_.lock(); }
    void unlock() RELEASE() { lock_.unlock(); }

    void wait(std::condition_variable& condition) { condition.wait(lock_); }
    template <typename TimePoint>
    std::cv_status waitUntil(std::condition_variable& condition, const TimePoint& deadline) {
        return condition.wait_until(lock_, deadline);
    }

private:
    std::unique_lock<std::mutex> lock_;
};

}  // namespace steptrace
