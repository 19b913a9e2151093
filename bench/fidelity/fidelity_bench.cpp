// Drawing fidelity: a star of diagonals drawn by the simulated plotter, on the virtual clock (the
// twin) and on the real-time schedule the program runs on, each step stamped with its real time.
//
// The measure, per record: the largest distance (in steps) of the drawn staircase from the
// ideal straight segment. The staircase is every position the head takes during the record,
// from where it stood when the record's first step came to its last step. The ideal segment
// runs from that same start to the start plus the record's requested move, file units / 2 in
// steps (a rising edge of the step line comes every second tick). Late or bunched ticks on
// one axis push the staircase off that segment; the virtual run shows what the tick rules
// alone give (the phase carried between records, the extra tick of the slower axis). Goals: the
// schedule's run ends exactly where the twin's does, and its max is within 1 step of the twin's.
//
// Usage: fidelity_bench [--rays N] [--radius UNITS]   (default 32 rays of 80 units, about 30 s)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

#include "motion/motioncontrol.h"
#include "motion/portaccess.h"
#include "plot/plotloader.h"
#include "plotter/plottermodel.h"
#include "port/simulatedport.h"
#include "timing/realtimeschedule.h"
#include "timing/virtualclock.h"

namespace {

using namespace steptrace;
using Clock = std::chrono::steady_clock;

struct Move {
    long dx, dy;  // file units
};

// Out from the centre and back along each ray, pen down; the high speed keeps the run short.
std::vector<Move> starMoves(int rays, double radius) {
    std::vector<Move> moves;
    for (int i = 0; i < rays; ++i) {
        const double angle = 2.0 * std::numbers::pi * i / rays;
        const long dx = std::lround(radius * std::cos(angle));
        const long dy = std::lround(radius * std::sin(angle));
        moves.push_back({dx, dy});
        moves.push_back({-dx, -dy});
    }
    return moves;
}

std::string plotText(const std::vector<Move>& moves) {
    const auto signedNumber = [](long v) {
        return (v < 0 ? "-" : "+") + std::to_string(std::labs(v));
    };
    std::string text;
    for (const Move& move : moves)
        text += "PD" + signedNumber(move.dx) + "," + signedNumber(move.dy) + ";";
    return text;
}

// One step the plotter made, with the record whose write made it.
struct StepSample {
    std::int32_t record;  // the cursor's index at the write
    std::int32_t fromX, fromY, toX, toY;
    double timeMs;  // virtual or wall-clock ms since the run began
};

class StepLog : public PlotterStepObserver {
public:
    StepLog(const Position& cursor, std::function<double()> clockMs)
        : cursor_(cursor), clockMs_(std::move(clockMs)) {
        samples_.reserve(1 << 16);
    }
    void onStep(const PlotterStep& step) override {
        if (step.lost) return;
        samples_.push_back(
            {cursor_.index(), step.fromX, step.fromY, step.toX, step.toY, clockMs_()});
    }
    const std::vector<StepSample>& samples() const { return samples_; }

private:
    const Position& cursor_;
    std::function<double()> clockMs_;
    std::vector<StepSample> samples_;
};

struct RunFigures {
    std::map<std::int32_t, double> worst;  // record -> steps, for every record that made a step
    std::vector<double> deviations;        // the same, in record order
    std::map<std::int32_t, double> longestGapMs;  // record -> longest time between two steps
    std::map<std::int32_t, double> spanMs;        // record -> first step to last step
    double lengthMs = 0;                          // the last step's time
    std::int32_t endX = 0, endY = 0;
};

double distanceToSegment(double px, double py, double ax, double ay, double bx, double by) {
    const double vx = bx - ax;
    const double vy = by - ay;
    const double length2 = vx * vx + vy * vy;
    double t = length2 > 0 ? ((px - ax) * vx + (py - ay) * vy) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (ax + t * vx), py - (ay + t * vy));
}

RunFigures figuresOf(const std::vector<StepSample>& samples,
                     const std::map<std::int32_t, Move>& moveAt) {
    RunFigures figures;
    std::map<std::int32_t, double>& worst = figures.worst;
    std::map<std::int32_t, std::pair<double, double>> startOf;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const StepSample& s = samples[i];
        if (i > 0 && samples[i - 1].record == s.record) {
            double& gap = figures.longestGapMs[s.record];
            gap = std::max(gap, s.timeMs - samples[i - 1].timeMs);
        }
        if (i + 1 == samples.size() || samples[i + 1].record != s.record) {
            std::size_t first = i;
            while (first > 0 && samples[first - 1].record == s.record) --first;
            figures.spanMs[s.record] = s.timeMs - samples[first].timeMs;
        }
        const Move& move = moveAt.at(s.record);
        auto [start, first] = startOf.try_emplace(s.record, s.fromX, s.fromY);
        const auto [ax, ay] = start->second;
        const double d =
            distanceToSegment(s.toX, s.toY, ax, ay, ax + move.dx / 2.0, ay + move.dy / 2.0);
        worst[s.record] = std::max(worst[s.record], d);
    }
    for (const auto& [record, d] : worst) figures.deviations.push_back(d);
    if (!samples.empty()) {
        figures.lengthMs = samples.back().timeMs;
        figures.endX = samples.back().toX;
        figures.endY = samples.back().toY;
    }
    return figures;
}

double valueOr0(const std::map<std::int32_t, double>& values, std::int32_t record) {
    const auto value = values.find(record);
    return value == values.end() ? 0.0 : value->second;
}

Machine loadedMachine(const std::string& plot) {
    Machine machine;
    machine.settings.activationReset();
    machine.settings.speed_factor = 0.6;  // "high"
    LoadDisplay display;
    commitPlot(preparePlot(plot, machine.plot.table, machine.settings.speed_factor), machine.plot,
               display);
    return machine;
}

// The program's run with `timers` behind it; `runLoop` turns the timers until the run is
// over, and `clockMs` stamps the steps.
template <typename RunLoop>
std::vector<StepSample> runStar(const Machine& loaded, MotionTimers timers,
                                std::function<double()> clockMs, RunLoop runLoop) {
    Machine machine = loaded;
    SimulatedBus bus;
    PlotterModel plotter;
    bus.attach(&plotter);
    StepLog log(machine.plot.table.cursor, std::move(clockMs));
    plotter.setStepObserver(&log);
    SimulatedPortFactory ports(bus);
    PortAccess port(machine.run, ports);
    MotionControl motion(machine, timers, port);
    motion.plot_diagram();
    runLoop(motion);
    return log.samples();
}

std::vector<StepSample> virtualRun(const Machine& loaded) {
    VirtualClock clock;
    const auto poll = clock.createTimer();
    const auto x = clock.createTimer();
    const auto y = clock.createTimer();
    return runStar(
        loaded, {*poll, *x, *y}, [&] { return static_cast<double>(clock.now()); },
        [&](MotionControl& motion) {
            while (motion.phase() == RunPhase::Running && motion.axisTimersArmed() &&
                   clock.step()) {
            }
        });
}

// The run on the real-time schedule; `report` receives how it kept the timeline.
std::vector<StepSample> scheduleRun(const Machine& loaded, TimingReport& report) {
    RealTimeSchedule schedule(true);
    const auto poll = schedule.createTimer();
    const auto x = schedule.createTimer();
    const auto y = schedule.createTimer();
    const Clock::time_point begin = Clock::now();
    return runStar(
        loaded, {*poll, *x, *y},
        [begin] { return std::chrono::duration<double, std::milli>(Clock::now() - begin).count(); },
        [&](MotionControl& motion) {
            std::mutex mutex;
            std::condition_variable ended;
            bool over = false;
            schedule.setAfterTick([&] {
                if (motion.phase() == RunPhase::Running && motion.axisTimersArmed()) return;
                schedule.holdTimeline();
                std::lock_guard lock(mutex);
                over = true;
                ended.notify_all();
            });
            schedule.exclusive([&] {
                schedule.resumeTimeline(std::chrono::microseconds(0));
                schedule.resetReport();
            });
            std::unique_lock lock(mutex);
            ended.wait(lock, [&] { return over; });
            lock.unlock();
            report = schedule.report();
            schedule.shutDown();
        });
}

struct Stats {
    double median = 0, p99 = 0, max = 0;
};

Stats statsOf(std::vector<double> values) {
    Stats stats;
    if (values.empty()) return stats;
    std::sort(values.begin(), values.end());
    const auto at = [&](double f) {
        return values[static_cast<std::size_t>(f * static_cast<double>(values.size() - 1))];
    };
    stats.median = at(0.5);
    stats.p99 = at(0.99);
    stats.max = values.back();
    return stats;
}

}  // namespace

int main(int argc, char* argv[]) {
    int rays = 32;
    double radius = 80;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rays") == 0 && i + 1 < argc) {
            rays = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--radius") == 0 && i + 1 < argc) {
            radius = std::max(1.0, std::atof(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: %s [--rays N] [--radius UNITS]\n", argv[0]);
            return 2;
        }
    }
    const std::vector<Move> moves = starMoves(rays, radius);
    const Machine machine = loadedMachine(plotText(moves));
    // The records sit at table positions from (1, 1) on, in the order of the moves.
    std::map<std::int32_t, Move> moveAt;
    Position position{1, 1};
    for (const Move& move : moves) {
        moveAt[position.index()] = move;
        position.advance();
    }

    const RunFigures virt = figuresOf(virtualRun(machine), moveAt);
    TimingReport timing;
    const RunFigures scheduled = figuresOf(scheduleRun(machine, timing), moveAt);

    std::printf(
        "Star of %d rays of %.0f units (%.0f steps), out and back: %zu records, speed high\n", rays,
        radius, radius / 2, moves.size());
    std::printf("Largest distance of the staircase from the ideal segment, per record (steps):\n");
    std::printf("  %-22s %8s %8s %8s %10s %14s\n", "", "median", "p99", "max", "length", "end");
    for (const auto& [name, run] :
         {std::pair{"virtual clock (twin)", &virt}, std::pair{"real-time schedule", &scheduled}}) {
        const Stats s = statsOf(run->deviations);
        std::printf("  %-22s %8.3f %8.3f %8.3f %8.0f ms   (%d, %d)\n", name, s.median, s.p99, s.max,
                    run->lengthMs, run->endX, run->endY);
    }
    const double virtMax = statsOf(virt.deviations).max;
    const double scheduledMax = statsOf(scheduled.deviations).max;
    // The record where the real run strays furthest beyond the virtual one, its length and the
    // longest pause between two of its steps in each run. A late tick shifts the rest of the
    // timeline, so the real run writes the twin's bytes in the twin's order and draws the same
    // staircases: an excess shows a fault.
    double excess = 0;
    std::int32_t worstRecord = -1;
    for (const auto& [record, d] : scheduled.worst) {
        const auto v = virt.worst.find(record);
        if (v != virt.worst.end() && (worstRecord < 0 || d - v->second > excess)) {
            excess = d - v->second;
            worstRecord = record;
        }
    }
    if (worstRecord >= 0) {
        std::printf(
            "  largest per-record excess of the real run over the virtual: %.3f steps "
            "(record %d)\n",
            excess, worstRecord);
        std::printf(
            "    its first to last step %.1f ms real, %.1f virtual; longest pause between "
            "two steps %.1f ms real, %.1f virtual\n",
            valueOr0(scheduled.spanMs, worstRecord), valueOr0(virt.spanMs, worstRecord),
            valueOr0(scheduled.longestGapMs, worstRecord),
            valueOr0(virt.longestGapMs, worstRecord));
    }
    double load[1] = {0};
    if (getloadavg(load, 1) == 1) std::printf("  load average (1 min) %.2f\n", load[0]);
    std::printf(
        "  real-time schedule %+.2f %% of the twin's length; ends at (%d, %d), the twin at "
        "(%d, %d): %s\n",
        100.0 * (scheduled.lengthMs - virt.lengthMs) / virt.lengthMs, scheduled.endX,
        scheduled.endY, virt.endX, virt.endY,
        scheduled.endX == virt.endX && scheduled.endY == virt.endY ? "identical" : "DIFFERENT");
    std::printf(
        "  real-time schedule: %.1f ms behind the twin (%.3f %%), late p50 %lld p99 %lld "
        "max %lld us, %llu shifts over 1 ms%s\n",
        static_cast<double>(timing.behindUs) / 1000.0,
        100.0 * static_cast<double>(timing.behindUs) / 1000.0 / virt.lengthMs,
        static_cast<long long>(timing.lateP50Us), static_cast<long long>(timing.lateP99Us),
        static_cast<long long>(timing.lateMaxUs), static_cast<unsigned long long>(timing.shifts),
        timing.priority.grantedBy != steptrace::GrantedBy::None ? ", real-time priority" : "");
    const bool sameEnd = scheduled.endX == virt.endX && scheduled.endY == virt.endY;
    const bool met = sameEnd && scheduled.deviations.size() == virt.deviations.size() &&
                     scheduledMax <= virtMax + 1.0;
    std::printf(
        "  goal: schedule ends at the twin's end, max %.3f within 1 step of the twin's "
        "%.3f: %s\n",
        scheduledMax, virtMax, met ? "met" : "NOT met");
    return met ? 0 : 1;
}
