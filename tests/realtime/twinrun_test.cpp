// The real timers run the twin's timeline. Small plots run on the threaded timers through a
// recording port must write what their run on the virtual clock writes: the same bytes per
// axis in the same order and in the same records, to the same end, each write no earlier than
// its virtual time. Real lateness adds up over the waits, so each wait is checked on its own:
// a tick comes no earlier than the tick-timer contract has it due, and late by at most the
// allowance, but for a few that a busy machine may delay up to three allowances.
#include <gtest/gtest.h>

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/attempts.h"
#include "common/realtimeloop.h"
#include "common/timingallowance.h"
#include "timing/qt/threadedtimer.h"
#include "timing/virtualclock.h"
#include "twinrig.h"

namespace steptrace::test {
namespace {

const auto* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Ticks of the two axes closer than this in the virtual run might swap in real time, where
// each axis runs late by its own jitter. Only where their order decides what is written does
// a plot need the margin: at the tick that ends a record, ends the run or is stopped.
constexpr double kOrderMarginMs = 5;
// A held record end keeps the GUI thread busy this long past the moment the other axis is due,
// so that its tick is surely handed over before the end halts it.
constexpr double kHoldPastDueMs = 3;
// How long the real run is watched after its end for writes that should not come.
constexpr double kQuietAfterEndMs = 50;
// Waits of a run that may end later than the allowance, up to kDelayedWaitAllowances of it: one
// in this many, and at least one.
constexpr std::size_t kWaitsPerDelayedWait = 20;
constexpr double kDelayedWaitAllowances = 3;

struct TwinPlot {
    const char* name;
    const char* text;
    std::size_t stopAfterWrite = 0;   // "stop" pressed in the tick of this write (from 1); 0: no
    std::int64_t restartAfterMs = 0;  // and "Start plotter" pressed again this long after it
    // In the real run, the tick that ends a record while the other axis is in its wait keeps
    // the GUI thread busy (as a repaint of the window may) until that axis is past due.
    bool holdRecordEnds = false;
};

void PrintTo(const TwinPlot& plot, std::ostream* out) {
    *out << plot.name;
}

struct PlotRun {
    std::vector<AxisWrite> writes;
    RunPhase phase = RunPhase::Idle;
    Position cursor;
};

// How long (ms) the real run holds the GUI thread in a tick, by (axis, tick).
using Holds = std::map<std::pair<AxisId, std::size_t>, double>;

const char* nameOf(AxisId axis) {
    return axis == AxisId::X ? "X" : axis == AxisId::Y ? "Y" : "no axis";
}

// Whether the run's order decides what this write's tick does: it ends a record or the run,
// or "stop" is pressed in it.
bool decidesOrder(const std::vector<AxisWrite>& writes, std::size_t i, const TwinPlot& plot) {
    return i + 1 == writes.size() || writes[i + 1].record != writes[i].record ||
           i + 1 == plot.stopAfterWrite;
}

// The order-deciding writes where the other axis ticked or is due within the margin. An axis
// halted through the ended record and started again by its end ticks after it in any case.
std::vector<std::string> nearTies(const std::vector<AxisWrite>& writes, const TwinPlot& plot) {
    std::vector<std::string> ties;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        if (!decidesOrder(writes, i, plot)) continue;
        const AxisWrite& deciding = writes[i];
        const OtherAxis& other = deciding.other;
        const bool tickedJustBefore =
            other.lastTickMs >= 0 && deciding.time - other.lastTickMs < kOrderMarginMs;
        const bool dueJustAfter = other.waiting && other.dueMs - deciding.time < kOrderMarginMs;
        if (tickedJustBefore || dueJustAfter) {
            ties.push_back(std::string(nameOf(deciding.axis)) + " decides at " +
                           std::to_string(deciding.time) + " ms; the other axis ticked at " +
                           std::to_string(other.lastTickMs) + " ms, is due at " +
                           (other.waiting ? std::to_string(other.dueMs) : "-") + " ms");
        }
    }
    return ties;
}

// The record ends to hold in the real run, and for how long.
Holds holdsOf(const std::vector<AxisWrite>& writes, const TwinPlot& plot) {
    Holds holds;
    if (!plot.holdRecordEnds) return holds;
    for (std::size_t i = 0; i + 1 < writes.size(); ++i) {
        const AxisWrite& write = writes[i];
        const bool endsARecord =
            writes[i + 1].record != write.record && i + 1 != plot.stopAfterWrite;
        if (endsARecord && write.other.waiting) {
            holds[{write.axis, write.tick}] = write.other.dueMs - write.time + kHoldPastDueMs;
        }
    }
    return holds;
}

PlotRun runVirtually(const TwinPlot& plot) {
    VirtualClock clock;
    // Made in the program's order, which is also the order of ticks due at the same ms.
    const std::unique_ptr<TickTimer> poll = clock.createTimer();
    const std::unique_ptr<TickTimer> x = clock.createTimer();
    const std::unique_ptr<TickTimer> y = clock.createTimer();
    TwinRig rig(*poll, *x, *y, [&] { return static_cast<double>(clock.now()); });
    rig.load(plot.text);
    std::optional<std::int64_t> restartAt;
    rig.setOnWrite([&](const AxisWrite& write) {
        if (rig.writes().size() != plot.stopAfterWrite) return;
        rig.stop();
        restartAt = static_cast<std::int64_t>(write.time) + plot.restartAfterMs;
    });
    rig.start();
    while (rig.phase() == RunPhase::Running || restartAt) {
        const std::optional<std::int64_t> tick = clock.nextTickTime();
        if (restartAt && (!tick || *tick >= *restartAt)) {
            clock.advanceTo(*restartAt);
            restartAt.reset();
            rig.start();
            continue;
        }
        if (!tick) break;
        clock.step();
    }
    return {rig.writes(), rig.phase(), rig.cursor()};
}

PlotRun runInRealTime(const TwinPlot& plot, const Holds& holds, double virtualEndMs) {
    ThreadedTimer poll;
    ThreadedTimer x;
    ThreadedTimer y;
    x.setThreadPriority(ThreadedTimer::ThreadPriority::Highest);
    y.setThreadPriority(ThreadedTimer::ThreadPriority::Highest);
    Clock::time_point start = Clock::now();
    TwinRig rig(poll, x, y, [&] { return millisecondsSince(start); });
    rig.load(plot.text);
    bool restartPending = false;
    // Made after the rig, so that a restart not yet made goes before the rig does.
    const QObject restarts;
    rig.setOnWrite([&](const AxisWrite& write) {
        const auto hold = holds.find({write.axis, write.tick});
        if (hold != holds.end()) {
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(hold->second));
        }
        if (rig.writes().size() != plot.stopAfterWrite) return;
        rig.stop();
        restartPending = true;
        QTimer::singleShot(std::chrono::milliseconds(plot.restartAfterMs), Qt::PreciseTimer,
                           &restarts, [&] {
                               restartPending = false;
                               rig.start();
                           });
    });
    const double deadlineMs = 2 * virtualEndMs + 1000;
    start = Clock::now();
    rig.start();
    while ((rig.phase() == RunPhase::Running || restartPending) &&
           millisecondsSince(start) < deadlineMs) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    processEventsUntil(start, millisecondsSince(start) + kQuietAfterEndMs);
    return {rig.writes(), rig.phase(), rig.cursor()};
}

std::vector<std::pair<std::int32_t, std::uint16_t>> bytesOf(const PlotRun& run, AxisId axis) {
    std::vector<std::pair<std::int32_t, std::uint16_t>> bytes;
    for (const AxisWrite& write : run.writes) {
        if (write.axis == axis) bytes.emplace_back(write.record, write.value);
    }
    return bytes;
}

struct Lateness {
    double meanMs = 0;  // behind the virtual run
    double maxMs = 0;
    double maxWaitMs = 0;          // by which one wait ended late
    std::size_t delayedWaits = 0;  // that ended later than the allowance
};

// The real writes against their virtual twins, axis by axis, and each real wait on its own.
Lateness expectOnTime(const PlotRun& twin, const PlotRun& real) {
    Lateness figures;
    for (const AxisId axis : {AxisId::X, AxisId::Y}) {
        std::vector<const AxisWrite*> expected;
        for (const AxisWrite& write : twin.writes) {
            if (write.axis == axis) expected.push_back(&write);
        }
        std::size_t k = 0;
        for (const AxisWrite& actual : real.writes) {
            if (actual.axis != axis) continue;
            SCOPED_TRACE(std::string(nameOf(axis)) + " tick " + std::to_string(actual.tick + 1) +
                         " at " + std::to_string(expected[k]->time) + " ms");
            const double late = actual.time - expected[k++]->time;
            const double waitLate = actual.time - actual.dueMs;
            EXPECT_GE(late, 0) << "earlier than on the virtual clock";
            EXPECT_GE(waitLate, 0) << "before its wait's end";
            EXPECT_LE(waitLate, kDelayedWaitAllowances * kWaitAllowanceMs);
            figures.meanMs += late / static_cast<double>(twin.writes.size());
            figures.maxMs = std::max(figures.maxMs, late);
            figures.maxWaitMs = std::max(figures.maxWaitMs, waitLate);
            if (waitLate > kWaitAllowanceMs) ++figures.delayedWaits;
        }
    }
    EXPECT_LE(figures.delayedWaits,
              std::max<std::size_t>(1, real.writes.size() / kWaitsPerDelayedWait))
        << "waits that ended more than " << kWaitAllowanceMs << " ms late";
    return figures;
}

class TwinRun : public ::testing::TestWithParam<TwinPlot> {};

TEST_P(TwinRun, RealTimersWriteWhatTheVirtualClockWrites) {
    const TwinPlot& plot = GetParam();
    const PlotRun twin = runVirtually(plot);
    ASSERT_EQ(twin.phase, RunPhase::Done);
    ASSERT_FALSE(twin.writes.empty());
    const std::vector<std::string> ties = nearTies(twin.writes, plot);
    ASSERT_TRUE(ties.empty()) << "the plot has ticks too close for a real-time comparison: "
                              << ::testing::PrintToString(ties);
    for (const AxisWrite& write : twin.writes) {
        ASSERT_EQ(write.time, write.dueMs) << "the rig follows the waits as the virtual clock does";
    }
    const Holds holds = holdsOf(twin.writes, plot);
    ASSERT_EQ(holds.empty(), !plot.holdRecordEnds) << "no record end to hold";
    const double virtualEndMs = twin.writes.back().time;

    runAttempts(kRealTimeAttempts, [&] {
        const PlotRun real = runInRealTime(plot, holds, virtualEndMs);
        bool sameWrites = real.phase == twin.phase && real.cursor == twin.cursor;
        for (const AxisId axis : {AxisId::None, AxisId::X, AxisId::Y}) {
            SCOPED_TRACE(nameOf(axis));
            EXPECT_EQ(bytesOf(real, axis), bytesOf(twin, axis)) << "(record, byte) per write";
            sameWrites = sameWrites && bytesOf(real, axis) == bytesOf(twin, axis);
        }
        EXPECT_EQ(real.phase, twin.phase);
        EXPECT_EQ(real.cursor, twin.cursor);
        // The times are compared tick by tick, which needs the same ticks.
        if (!sameWrites) return;
        const Lateness lateness = expectOnTime(twin, real);
        std::printf(
            "[ twin     ] %s: %zu writes over %.0f ms; behind the virtual run by %.2f ms on "
            "average, %.2f ms at most; waits late by %.2f ms at most, %zu over %.0f ms\n",
            plot.name, twin.writes.size(), virtualEndMs, lateness.meanMs, lateness.maxMs,
            lateness.maxWaitMs, lateness.delayedWaits, kWaitAllowanceMs);
    });
}

// Chosen with no order-deciding tick within the margin of the other axis (the test checks it).
const TwinPlot kPlots[] = {
    {"single_axes", "PD+4,+0;PU-0,+3;PD-5,+0;PU+0,-4;"},
    {"diagonals", "PD+16,-9;PU+5,-9;PD+16,-9;"},
    // Y is in its wait when X ends the first record, halted through the X-only second, and
    // ticks at once when the third starts.
    {"axis_halted_through_a_record", "PD+15,+9;PD-5,+0;PU-8,-16;"},
    // "stop" in Y's 8th tick, with X due 8 ms later; "Start plotter" 40 ms after the stop: X's
    // wait ended long ago and it ticks at once, Y begins a full wait.
    {"stop_and_start", "PD+11,-13;", 14, 40},
    // As above, with the GUI thread held at each record end until the other axis's tick is on
    // its way, so that the end halts a tick already handed over.
    {"diagonals_held_at_record_ends", "PD+16,-9;PU+5,-9;PD+16,-9;", 0, 0, true},
    {"axis_halted_held_at_record_ends", "PD+15,+9;PD-5,+0;PU-8,-16;", 0, 0, true},
};

INSTANTIATE_TEST_SUITE_P(Plots, TwinRun, ::testing::ValuesIn(kPlots),
                         [](const ::testing::TestParamInfo<TwinPlot>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace steptrace::test
