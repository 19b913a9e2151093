// Tick timing figures: the threaded timer's period error against a bare absolute sleep, the
// latency of a "stop" click while the axes tick, and the CPU an idle program uses.
//
// Usage: tick_bench [--quick]   (--quick: shorter runs, for a smoke check)
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <time.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

#include "platform/qt/threadedtimer.h"

namespace {

using steptrace::ThreadedTimer;
using steptrace::TickTimer;
using Clock = std::chrono::steady_clock;

struct Settings {
    std::chrono::milliseconds runLength{2000};  // per measured interval
    std::chrono::milliseconds idleLength{10000};
    int clicks = 200;
};

struct Stats {
    double mean = 0;    // us
    double median = 0;  // us
    double p99 = 0;     // us
    double max = 0;     // us
};

Stats statsOf(std::vector<double> samples) {
    Stats stats;
    if (samples.empty()) {
        return stats;
    }
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double fraction) {
        return samples[static_cast<std::size_t>(fraction *
                                                static_cast<double>(samples.size() - 1))];
    };
    stats.mean =
        std::accumulate(samples.begin(), samples.end(), 0.0) / static_cast<double>(samples.size());
    stats.median = at(0.5);
    stats.p99 = at(0.99);
    stats.max = samples.back();
    return stats;
}

void printStats(const char* what, const Stats& stats, std::size_t count) {
    std::printf("  %-34s mean %8.1f  median %8.1f  p99 %8.1f  max %8.1f us  (n=%zu)\n", what,
                stats.mean, stats.median, stats.p99, stats.max, count);
}

double microsecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count();
}

void runEventLoopFor(std::chrono::milliseconds length) {
    QEventLoop loop;
    QTimer::singleShot(length, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The same scheduling the timer's Highest worker asks for; true when it was granted.
bool takeWorkerScheduling() {
    prctl(PR_SET_TIMERSLACK, 1UL);
    sched_param param{};
    param.sched_priority = 10;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

// Start-to-start period of the handler minus the nominal interval.
std::vector<double> timerPeriodErrors(std::uint32_t interval, std::chrono::milliseconds length) {
    std::vector<Clock::time_point> starts;
    starts.reserve(static_cast<std::size_t>(length.count() / interval + 16));
    ThreadedTimer timer;
    timer.setThreadPriority(TickTimer::ThreadPriority::Highest);
    timer.setInterval(interval);
    timer.setOnTimer([&](TickTimer&) { starts.push_back(Clock::now()); });
    timer.setEnabled(true);
    runEventLoopFor(length);
    timer.setEnabled(false);
    std::vector<double> errors;
    for (std::size_t i = 1; i < starts.size(); ++i) {
        errors.push_back(microsecondsBetween(starts[i - 1], starts[i]) - 1000.0 * interval);
    }
    return errors;
}

// The floor: a thread that sleeps to an absolute deadline `interval` after each wake-up,
// as a timer worker does, and notes how late it wakes.
std::vector<double> sleepLateness(std::uint32_t interval, std::chrono::milliseconds length,
                                  bool& realTime) {
    std::vector<double> lateness;
    std::thread sleeper([&] {
        realTime = takeWorkerScheduling();
        lateness.reserve(static_cast<std::size_t>(length.count() / interval + 16));
        const Clock::time_point end = Clock::now() + length;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        while (Clock::now() < end) {
            timespec deadline = now;
            deadline.tv_nsec += static_cast<long>(interval) * 1000000L;
            deadline.tv_sec += deadline.tv_nsec / 1000000000L;
            deadline.tv_nsec %= 1000000000L;
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0) {
            }
            clock_gettime(CLOCK_MONOTONIC, &now);
            lateness.push_back(static_cast<double>(now.tv_sec - deadline.tv_sec) * 1e6 +
                               static_cast<double>(now.tv_nsec - deadline.tv_nsec) / 1e3);
        }
    });
    sleeper.join();
    return lateness;
}

void measurePeriods(const Settings& settings) {
    std::printf("Period error (start-to-start minus interval) against the sleep floor:\n");
    for (const std::uint32_t interval : {1u, 10u}) {
        bool realTime = false;
        const std::vector<double> floor = sleepLateness(interval, settings.runLength, realTime);
        const std::vector<double> errors = timerPeriodErrors(interval, settings.runLength);
        const Stats floorStats = statsOf(floor);
        const Stats errorStats = statsOf(errors);
        std::printf(" %u ms (real-time priority %s):\n", interval,
                    realTime ? "granted" : "not permitted, normal priority");
        printStats("clock_nanosleep lateness (floor)", floorStats, floor.size());
        printStats("ThreadedTimer period error", errorStats, errors.size());
        const double bound = 1.5 * floorStats.mean + 20.0;
        std::printf("  goal: mean error %.1f us <= 1.5 x %.1f + 20 = %.1f us: %s\n",
                    errorStats.mean, floorStats.mean, bound,
                    errorStats.mean <= bound ? "met" : "NOT met");
        if (interval == 1) {
            std::printf("  goal: p99 at 1 ms %.1f us < 500 us: %s\n", errorStats.p99,
                        errorStats.p99 < 500.0 ? "met" : "NOT met");
        }
    }
}

// A "stop" click reaches the GUI thread as a posted event; the axes tick at 1 ms meanwhile.
void measureStopClicks(const Settings& settings) {
    ThreadedTimer x;
    ThreadedTimer y;
    for (ThreadedTimer* axis : {&x, &y}) {
        axis->setThreadPriority(TickTimer::ThreadPriority::Highest);
        axis->setInterval(1);
        axis->setOnTimer([](TickTimer&) {});
        axis->setEnabled(true);
    }
    QObject window;
    QEventLoop loop;
    std::vector<double> latencies;
    latencies.reserve(static_cast<std::size_t>(settings.clicks));
    std::thread operatorHand([&] {
        std::minstd_rand random(7);
        std::uniform_int_distribution<int> pause(3000, 7000);  // us between clicks
        for (int i = 0; i < settings.clicks; ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
            const Clock::time_point clicked = Clock::now();
            QMetaObject::invokeMethod(
                &window,
                [&, clicked] {
                    latencies.push_back(microsecondsBetween(clicked, Clock::now()));
                    x.setEnabled(false);
                    y.setEnabled(false);
                    // Started again at once, so that the next click also meets ticking axes.
                    x.setEnabled(true);
                    y.setEnabled(true);
                },
                Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    operatorHand.join();
    std::printf("\"stop\" click latency while two timers tick at 1 ms:\n");
    printStats("posted event to handler", statsOf(latencies), latencies.size());
}

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The program between runs: the poll enabled at a long interval, the axes halted after
// having ticked, so that all three workers exist.
void measureIdleCpu(const Settings& settings) {
    ThreadedTimer poll;
    ThreadedTimer x;
    ThreadedTimer y;
    for (ThreadedTimer* axis : {&x, &y}) {
        axis->setInterval(1);
        axis->setOnTimer([](TickTimer&) {});
        axis->setEnabled(true);
    }
    runEventLoopFor(std::chrono::milliseconds(20));
    x.setEnabled(false);
    y.setEnabled(false);
    poll.setInterval(3600000);
    poll.setOnTimer([](TickTimer&) {});
    poll.setEnabled(true);
    runEventLoopFor(std::chrono::milliseconds(10));
    const double before = processCpuSeconds();
    runEventLoopFor(settings.idleLength);
    const double used = processCpuSeconds() - before;
    const double seconds = std::chrono::duration<double>(settings.idleLength).count();
    std::printf("Idle CPU with three timers (one enabled at 1 h, two halted) for %.0f s:\n",
                seconds);
    std::printf("  %.2f ms of CPU, %.4f %% of one core\n", used * 1e3, 100.0 * used / seconds);
}

}  // namespace

int main(int argc, char* argv[]) {
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            settings.runLength = std::chrono::milliseconds(500);
            settings.idleLength = std::chrono::milliseconds(2000);
            settings.clicks = 50;
        } else {
            std::fprintf(stderr, "usage: %s [--quick]\n", argv[0]);
            return 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    measurePeriods(settings);
    measureStopClicks(settings);
    measureIdleCpu(settings);
    return 0;
}
