// Preview and exact time of a full plot: the twin (virtual clock, plotter model, path
// recorder) next to the plain virtual run of the same plot (no plotter, no recorder), in the
// same process.
//
// The plot fills the record table (64,770 records) the way a converted drawing does: long
// polylines of short moves, 2 to 20 steps each (4 to 40 in the file), and a pen-up move to
// the next polyline after every 150 records. Every move takes a few to a few tens of ticks.
//
// Usage: preview_bench [--runs N]   (default 5 runs of each, interleaved; the median counts)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "motion/motioncontrol.h"
#include "motion/portaccess.h"
#include "plot/plotloader.h"
#include "plotter/twinrun.h"
#include "port/simulatedport.h"
#include "timing/virtualclock.h"

namespace {

using namespace steptrace;
using Clock = std::chrono::steady_clock;

constexpr int kRecordsPerPolyline = 150;

std::string signedNumber(long value) {
    return (value < 0 ? "-" : "+") + std::to_string(std::labs(value));
}

// Lissajous figures around the travel area's centre, within +-2500 by +-2000 steps of it.
std::string drawingPlot() {
    std::string text;
    long x = 0;  // file units (half steps) from the start
    long y = 0;
    double t = 0;
    unsigned seed = 12345;
    const auto random = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 8) & 0xFFFF) / 65536.0;
    };
    for (int i = 0; i < Position::kCapacity; ++i) {
        const int figure = i / kRecordsPerPolyline;
        const bool travel = i % kRecordsPerPolyline == 0;
        // A move of 4 to 40 units along the curve, or a jump to the next figure's start.
        t += travel ? 0.02 : (4.0 + 36.0 * random()) / 15000.0;
        const double phase = 0.37 * figure;
        const long targetX = std::lround(5000.0 * std::sin(3.0 * t + phase));
        const long targetY = std::lround(4000.0 * std::sin(4.0 * t));
        long dx = targetX - x;
        long dy = targetY - y;
        if (dx == 0 && dy == 0) dx = 1;
        text += travel ? "PU" : "PD";
        text += signedNumber(dx) + "," + signedNumber(dy) + ";\n";
        x += dx;
        y += dy;
    }
    return text;
}

Machine loadedMachine(const std::string& plot) {
    Machine machine;
    machine.settings.activationReset();
    LoadDisplay display;
    commitPlot(preparePlot(plot, machine.plot.table, machine.settings.speed_factor), machine.plot,
               display);
    return machine;
}

struct PlainRun {
    std::int64_t endMs = 0;
    std::size_t writes = 0;
};

// What the program does on the virtual clock with nothing behind the port.
PlainRun plainRun(const Machine& loaded) {
    Machine machine = loaded;
    VirtualClock clock;
    const auto poll = clock.createTimer();
    const auto xAxis = clock.createTimer();
    const auto yAxis = clock.createTimer();
    SimulatedBus bus;
    SimulatedPortFactory ports(bus);
    PortAccess port(machine.run, ports);
    MotionControl motion(machine, {*poll, *xAxis, *yAxis}, port);
    motion.plot_diagram();
    while (motion.phase() == RunPhase::Running && motion.axisTimersArmed() && clock.step()) {
    }
    return {clock.now(), bus.writeCount()};
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string hms(std::int64_t ms) {
    const std::int64_t s = ms / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    return text;
}

}  // namespace

int main(int argc, char* argv[]) {
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: %s [--runs N]\n", argv[0]);
            return 2;
        }
    }
    const Machine machine = loadedMachine(drawingPlot());

    std::vector<double> plainSeconds;
    std::vector<double> twinSeconds;
    PlainRun plain;
    TwinRun twin;
    for (int run = 0; run < runs; ++run) {
        Clock::time_point start = Clock::now();
        plain = plainRun(machine);
        plainSeconds.push_back(secondsSince(start));
        start = Clock::now();
        twin = runTwin(machine, {});
        twinSeconds.push_back(secondsSince(start));
    }

    std::printf("Plot: %d records, polylines of moves of 2-20 steps, a pen-up move every %d\n",
                Position::kCapacity, kRecordsPerPolyline);
    std::printf("  exact time %s (%lld ms), %zu port writes, %zu records run, %zu path vertices\n",
                hms(twin.endMs).c_str(), static_cast<long long>(twin.endMs), plain.writes,
                twin.records.size(), twin.path.size());
    std::printf("  pen-down %lld steps, pen-up %lld, lost %lld, switch closures %lld\n",
                static_cast<long long>(twin.plotter.penDownSteps()),
                static_cast<long long>(twin.plotter.penUpSteps()),
                static_cast<long long>(twin.plotter.lostSteps()),
                static_cast<long long>(twin.plotter.switchClosures()));
    const double plainMedian = median(plainSeconds);
    const double twinMedian = median(twinSeconds);
    std::printf("Median of %d runs each:\n", runs);
    std::printf("  plain virtual run          %8.1f ms\n", plainMedian * 1e3);
    std::printf("  twin (preview, exact time) %8.1f ms  (%.2f x the plain run)\n", twinMedian * 1e3,
                twinMedian / plainMedian);
    if (twin.endMs != plain.endMs) {
        std::printf("  the twin's end %lld ms differs from the plain run's %lld ms\n",
                    static_cast<long long>(twin.endMs), static_cast<long long>(plain.endMs));
        return 1;
    }
    std::printf("  goal: twin under 1 s: %s\n", twinMedian < 1.0 ? "met" : "NOT met");
    return twinMedian < 1.0 ? 0 : 1;
}
