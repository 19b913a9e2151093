// How late a tick on the real-time schedule, or an action of a real-time test, may end: the
// one setting every real-time check derives its allowance from.
//
// Tight in the normal build, so that a timer a few milliseconds late in every wait fails, yet
// loose enough for a machine busy with other work. The sanitizers slow every handler, every
// hand-over and every lock, and ThreadSanitizer stops the threads now and then, so their
// builds get a wide allowance.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define STEPTRACE_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define STEPTRACE_TEST_SANITIZED 1
#endif
#endif

namespace steptrace::test {

#ifdef STEPTRACE_TEST_SANITIZED
inline constexpr double kWaitAllowanceMs = 25;
#else
inline constexpr double kWaitAllowanceMs = 3;
#endif

// Runs of a real-time case until one passes (see attempts.h): a busy machine delays a tick
// beyond the allowance now and then, but seldom in every run.
inline constexpr int kRealTimeAttempts = 4;

}  // namespace steptrace::test
