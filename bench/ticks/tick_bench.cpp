// Tick timing figures: the threaded timer's period error against a bare absolute sleep, the
// GUI thread's CPU time while two axes tick, the latency of a "stop" click while the axes
// tick, the cost of one drawing window refresh during a run, and the CPU an idle program uses.
// Exits 1 when a goal is missed.
//
// The floor and the timer are measured in alternating rounds, and each figure is the median
// of its rounds, so that a burst of other work on the machine spoils one round, not a figure.
// The timer's figures are taken per scenario: what the GUI thread has open beside the timers.
//
// Usage: tick_bench [--quick]   (--quick: fewer and shorter rounds, for a smoke check)
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <time.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "motion/machine.h"
#include "plot/plotloader.h"
#include "plotter/plottermodel.h"
#include "timing/qt/threadedtimer.h"
#include "ui/drawing/drawingwindow.h"

namespace {

using steptrace::ThreadedTimer;
using steptrace::TickTimer;
using Clock = std::chrono::steady_clock;

struct Settings {
    int rounds = 5;
    std::chrono::milliseconds runLength{2000};  // per round and measured interval
    std::chrono::milliseconds idleLength{10000};
    int clicks = 200;
    int refreshes = 600;
};

// The shortest interval a plot produces (a diagonal's faster axis at "high" speed), and the
// shortest a timer takes.
constexpr std::uint32_t kShortestPlotIntervalMs = 6;
constexpr std::uint32_t kShortestIntervalMs = 1;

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

double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Each statistic's median over the rounds.
Stats medianOfRounds(const std::vector<Stats>& rounds) {
    const auto median = [&](double Stats::*field) {
        std::vector<double> values;
        for (const Stats& round : rounds) values.push_back(round.*field);
        return medianOf(values);
    };
    return {median(&Stats::mean), median(&Stats::median), median(&Stats::p99), median(&Stats::max)};
}

void printStats(const char* what, const Stats& stats) {
    std::printf("  %-34s mean %8.1f  median %8.1f  p99 %8.1f  max %8.1f us\n", what, stats.mean,
                stats.median, stats.p99, stats.max);
}

// The goals, as they are checked; any missed one makes the exit status 1.
class Goals {
public:
    void atMost(const char* what, double valueUs, double boundUs) {
        const bool met = valueUs <= boundUs;
        std::printf("  goal: %s %.1f us <= %.1f us: %s\n", what, valueUs, boundUs,
                    met ? "met" : "NOT met");
        allMet_ = allMet_ && met;
    }
    bool allMet() const { return allMet_; }

private:
    bool allMet_ = true;
};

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

// CPU time the calling thread has used, in ms.
double threadCpuMs() {
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) * 1e3 + static_cast<double>(used.tv_nsec) / 1e6;
}

// Start-to-start period of the handler minus the nominal interval.
std::vector<double> timerPeriodErrors(std::uint32_t interval, std::chrono::milliseconds length) {
    std::vector<Clock::time_point> starts;
    starts.reserve(static_cast<std::size_t>(length.count() / interval + 16));
    ThreadedTimer timer;
    timer.setThreadPriority(ThreadedTimer::ThreadPriority::Highest);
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

// The GUI thread's CPU time while an X and a Y timer tick at `interval`, with handlers that
// only count: the event loop's own work, and the holding of each early tick until its
// wait's end.
struct GuiCpu {
    double msPerSecond = 0;
    double usPerTick = 0;
};

GuiCpu guiThreadCpu(std::uint32_t interval, std::chrono::milliseconds length) {
    std::int64_t ticks = 0;
    ThreadedTimer x;
    ThreadedTimer y;
    for (ThreadedTimer* axis : {&x, &y}) {
        axis->setThreadPriority(ThreadedTimer::ThreadPriority::Highest);
        axis->setInterval(interval);
        axis->setOnTimer([&](TickTimer&) { ++ticks; });
        axis->setEnabled(true);
    }
    const Clock::time_point start = Clock::now();
    const double cpuBefore = threadCpuMs();
    runEventLoopFor(length);
    const double cpuMs = threadCpuMs() - cpuBefore;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return {cpuMs / seconds, ticks > 0 ? 1e3 * cpuMs / static_cast<double>(ticks) : 0};
}

// What the GUI thread has open beside the timers while a scenario's figures are taken; made
// before the measurements and closed after them.
using Scenario = std::function<std::shared_ptr<void>()>;

std::shared_ptr<void> timersAlone() {
    return nullptr;
}

// The drawing window open over a loaded plot, a run started: its refresh reads a plotter
// whose head `step` moves as the X and Y handlers of a run would.
struct DrawingRun {
    steptrace::Machine machine;
    steptrace::PlotterModel plotter;
    bool running = false;
    std::unique_ptr<steptrace::ui::DrawingWindow> window;
    QTimer stepper;
    std::uint8_t phase = 0;

    // One write of a diagonal: X and Y in turn, each raising its step line every other time.
    void step() {
        const std::uint8_t xWrite = phase & 2 ? 1 : 0;
        const std::uint8_t yWrite = phase & 2 ? 4 | 8 : 8;
        plotter.dataWritten(phase & 1 ? yWrite : xWrite);
        ++phase;
    }
};

std::unique_ptr<DrawingRun> openDrawingRun() {
    auto open = std::make_unique<DrawingRun>();
    open->machine.settings.activationReset();
    std::string plot;
    for (int ray = 0; ray < 500; ++ray) plot += ray % 2 ? "PD+300,-200;" : "PD-300,+200;";
    steptrace::LoadDisplay display;
    steptrace::commitPlot(steptrace::preparePlot(plot, open->machine.plot.table, 1.0),
                          open->machine.plot, display);
    DrawingRun* state = open.get();
    steptrace::ui::DrawingHooks hooks;
    hooks.runActive = [state] { return state->running; };
    open->window = std::make_unique<steptrace::ui::DrawingWindow>(open->machine, open->plotter,
                                                                  std::move(hooks));
    open->window->show();
    open->window->plotLoaded();
    runEventLoopFor(std::chrono::milliseconds(500));  // the preview, before the run
    open->running = true;
    open->window->runStarted();
    runEventLoopFor(std::chrono::milliseconds(100));  // the run's first repaint of the whole view
    return open;
}

// The drawing window drawing a run, its head stepped every 6 ms by a GUI-thread timer.
std::shared_ptr<void> drawingWindowDrawingARun() {
    std::shared_ptr<DrawingRun> open = openDrawingRun();
    open->stepper.setTimerType(Qt::PreciseTimer);
    DrawingRun* state = open.get();
    QObject::connect(&open->stepper, &QTimer::timeout, [state] { state->step(); });
    open->stepper.start(kShortestPlotIntervalMs);
    return open;
}

// What one refresh of the drawing window costs the GUI thread during a run (the new pieces of
// the trail, the head, the figures, and their repaint): the longest a refresh can hold a tick.
void measureDrawingRefresh(const Settings& settings) {
    const std::unique_ptr<DrawingRun> open = openDrawingRun();
    // A refresh every 33 ms sees about 11 writes at 6 ms.
    constexpr int kWritesPerRefresh = 11;
    std::vector<double> costs;
    for (int i = 0; i < settings.refreshes; ++i) {
        for (int write = 0; write < kWritesPerRefresh; ++write) open->step();
        const double before = threadCpuMs();
        open->window->refresh();
        QApplication::processEvents();
        costs.push_back((threadCpuMs() - before) * 1e3);
    }
    std::printf("Drawing window refresh during a run (%d refreshes, GUI thread CPU each):\n",
                settings.refreshes);
    printStats("refresh and repaint", statsOf(costs));
}

// The timer's period error against the floor, and the GUI thread's CPU time during a two-axis
// run, with `scenario` open.
void measureScenario(const char* name, const Scenario& scenario, const Settings& settings,
                     Goals& goals) {
    std::printf("Scenario: %s (%d rounds, median of each figure)\n", name, settings.rounds);
    const std::shared_ptr<void> open = scenario();
    for (const std::uint32_t interval : {kShortestIntervalMs, 10u}) {
        std::vector<Stats> floors;
        std::vector<Stats> timers;
        bool realTime = false;
        for (int round = 0; round < settings.rounds; ++round) {
            floors.push_back(statsOf(sleepLateness(interval, settings.runLength, realTime)));
            timers.push_back(statsOf(timerPeriodErrors(interval, settings.runLength)));
        }
        const Stats floor = medianOfRounds(floors);
        const Stats timer = medianOfRounds(timers);
        std::printf(
            " Period error (start-to-start minus interval) at %u ms, real-time priority %s:\n",
            interval, realTime ? "granted" : "not permitted, normal priority");
        printStats("clock_nanosleep lateness (floor)", floor);
        printStats("ThreadedTimer period error", timer);
        goals.atMost("mean error against 1.5 x floor mean + 20 us:", timer.mean,
                     1.5 * floor.mean + 20.0);
        if (interval == kShortestIntervalMs) {
            goals.atMost("p99 error at 1 ms:", timer.p99, 500.0);
        }
    }
    std::printf(" GUI thread CPU time while X and Y tick:\n");
    for (const std::uint32_t interval : {kShortestPlotIntervalMs, kShortestIntervalMs}) {
        std::vector<double> perSecond;
        std::vector<double> perTick;
        for (int round = 0; round < settings.rounds; ++round) {
            const GuiCpu cpu = guiThreadCpu(interval, settings.runLength);
            perSecond.push_back(cpu.msPerSecond);
            perTick.push_back(cpu.usPerTick);
        }
        std::printf("  at %u ms: %.2f ms per s (%.2f %% of a core), %.1f us per tick\n", interval,
                    medianOf(perSecond), medianOf(perSecond) / 10, medianOf(perTick));
    }
}

// A "stop" click reaches the GUI thread as a posted event; the axes tick at 1 ms meanwhile.
void measureStopClicks(const Settings& settings) {
    ThreadedTimer x;
    ThreadedTimer y;
    for (ThreadedTimer* axis : {&x, &y}) {
        axis->setThreadPriority(ThreadedTimer::ThreadPriority::Highest);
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
    std::printf("\"stop\" click latency while two timers tick at 1 ms (%zu clicks):\n",
                latencies.size());
    printStats("posted event to handler", statsOf(latencies));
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
            settings.rounds = 3;
            settings.runLength = std::chrono::milliseconds(500);
            settings.idleLength = std::chrono::milliseconds(2000);
            settings.clicks = 50;
            settings.refreshes = 200;
        } else {
            std::fprintf(stderr, "usage: %s [--quick]\n", argv[0]);
            return 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    Goals goals;
    measureScenario("timers alone", timersAlone, settings, goals);
    measureScenario("drawing window open, drawing a run", drawingWindowDrawingARun, settings,
                    goals);
    measureDrawingRefresh(settings);
    measureStopClicks(settings);
    measureIdleCpu(settings);
    std::printf("%s\n", goals.allMet() ? "All goals met." : "A goal was missed.");
    return goals.allMet() ? 0 : 1;
}
