// The real run is the twin's run. Plots run on the real-time schedule must write exactly what
// their run on the virtual clock writes: the same bytes, in the same order, at the same times
// on the timeline, whatever the ties, the speed, the limit switches or a late tick; and each run
// of a loaded plot must match the preview computed from the machine as it stood before it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/attempts.h"
#include "common/rtkitbus.h"
#include "common/timingallowance.h"
#include "motion/machine.h"
#include "motion/motioncontrol.h"
#include "motion/portaccess.h"
#include "plot/machinesettings.h"
#include "plot/plotloader.h"
#include "plotter/pathrecorder.h"
#include "plotter/plottermodel.h"
#include "plotter/twinrun.h"
#include "port/simulatedport.h"
#include "timing/realtimeschedule.h"
#include "timing/virtualclock.h"

namespace steptrace::test {
namespace {

using namespace std::chrono_literals;

// The machine on three timers made in the program's order, with the plotter behind a bus that
// keeps every write with the clock's time.
struct Rig {
    Rig(const std::function<std::int64_t()>& now,
        const std::function<std::unique_ptr<TickTimer>()>& makeTimer, PlotterGeometry geometry,
        double speedFactor)
        : plotter(geometry), bus(now, true), poll(makeTimer()), x(makeTimer()), y(makeTimer()) {
        machine.settings.activationReset();
        machine.settings.speed_factor = speedFactor;
        bus.attach(&plotter);
    }

    void load(const std::string& text) {
        LoadDisplay display;
        commitPlot(preparePlot(text, machine.plot.table, machine.settings.speed_factor),
                   machine.plot, display);
    }

    bool over() const { return motion.phase() != RunPhase::Running || !motion.axisTimersArmed(); }

    Machine machine;
    PlotterModel plotter;
    SimulatedBus bus;
    SimulatedPortFactory ports{bus};
    PortAccess port{machine.run, ports};
    std::unique_ptr<TickTimer> poll, x, y;
    MotionControl motion{machine, {*poll, *x, *y}, port};
};

struct Case {
    const char* name;
    std::string plot;
    double speedFactor = kNormalSpeedFactor;
    PlotterGeometry geometry{};
    std::optional<std::int64_t> stopAtMs = {};      // "stop" at this time on the timeline
    std::optional<std::int64_t> lateTickAtMs = {};  // the first tick from this time comes 5 ms late
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

// The twin: the plot on the virtual clock, "Start plotter" at 0.
std::vector<PortWrite> virtualWrites(const Case& c) {
    VirtualClock clock;
    Rig rig([&] { return clock.now(); }, [&] { return clock.createTimer(); }, c.geometry,
            c.speedFactor);
    rig.load(c.plot);
    rig.motion.plot_diagram();
    while (!rig.over()) {
        const std::optional<std::int64_t> next = clock.nextTickTime();
        if (c.stopAtMs && (!next || *next >= *c.stopAtMs)) {
            clock.advanceTo(*c.stopAtMs);
            rig.motion.stop();
            break;
        }
        if (!next) break;
        clock.step();
    }
    return rig.bus.writes();
}

struct RealRun {
    std::vector<PortWrite> writes;
    TimingReport report;
};

// The same on the real-time schedule; `whileRunning` runs on the test's thread meanwhile.
RealRun realWrites(const Case& c, const std::function<void()>& whileRunning = {}) {
    RealTimeSchedule schedule(true);
    Rig rig([&] { return schedule.clockMs(); }, [&] { return schedule.createTimer(); }, c.geometry,
            c.speedFactor);
    std::mutex mutex;
    std::condition_variable ended;
    bool over = false;
    const auto endIfOver = [&] {
        if (!rig.over()) return;
        schedule.holdTimeline();
        std::lock_guard lock(mutex);
        over = true;
        ended.notify_all();
    };
    if (c.stopAtMs) {
        schedule.at(*c.stopAtMs, [&] {
            rig.motion.stop();
            endIfOver();
        });
    }
    if (c.lateTickAtMs) schedule.at(*c.lateTickAtMs, [&] { schedule.delayNextTick(5ms); });
    schedule.setAfterTick(endIfOver);
    schedule.exclusive([&] {
        rig.load(c.plot);
        schedule.resumeTimeline(0us);
        rig.motion.plot_diagram();
        endIfOver();
    });
    if (whileRunning) whileRunning();
    {
        std::unique_lock lock(mutex);
        EXPECT_TRUE(ended.wait_for(lock, 60s, [&] { return over; })) << "the run never ended";
    }
    RealRun run{{}, schedule.report()};
    schedule.shutDown();
    run.writes = rig.bus.writes();
    return run;
}

// Ties on every tick, intervals a millisecond apart, high speed, switches and a stop.
const Case kCases[] = {
    {"ties_on_every_tick", repeated("PD+10,+10;PU-10,-10;", 12)},
    {"intervals_one_ms_apart", "PD+40,+37;PU-37,+40;PD+13,-14;PU+14,+13;PD-29,-31;"},
    {"high_speed", repeated("PD+25,+24;PU-24,-25;PD+7,+7;", 4), kHighSpeedFactor},
    {"limit_switches", "PD+60,+55;PD-10,+40;PU+35,-90;", kNormalSpeedFactor, {120, 100, 90, 70}},
    {"stop_at_a_set_time", repeated("PD+10,+10;PU-10,-10;", 12), kNormalSpeedFactor, {}, 517},
    {"one_tick_late", repeated("PD+10,+10;PU-10,-10;", 6), kNormalSpeedFactor, {}, {}, 211},
};

class ScheduleTwin : public ::testing::TestWithParam<Case> {};

TEST_P(ScheduleTwin, WritesWhatTheVirtualClockWrites) {
    const Case& c = GetParam();
    const std::vector<PortWrite> twin = virtualWrites(c);
    ASSERT_GT(twin.size(), 10u);
    runAttempts(kRealTimeAttempts, [&] {
        const RealRun real = realWrites(c);
        // Writes, values and times on the timeline, in order.
        EXPECT_EQ(real.writes, twin);
        if (c.lateTickAtMs) {
            EXPECT_GE(real.report.shifts, 1u);
            EXPECT_GE(real.report.behindUs, 5000);
            EXPECT_GE(real.report.lateMaxUs, 5000);
        } else {
            EXPECT_LT(real.report.lateP99Us, kWaitAllowanceMs * 1000);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Plots, ScheduleTwin, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The ticks do not wait for the thread that drives the window: that thread blocked for 100 ms
// in the middle of a run holds no tick. A tick that waited for it would be late by most of the
// block; a busy machine makes ticks late by far less, so half the block tells the two apart.
TEST(ScheduleTest, AThreadBlockedMidRunMakesNoTickLate) {
    constexpr auto kBlock = 100ms;
    const Case c{"blocked", repeated("PD+20,+20;PU-20,-20;", 6)};
    const std::vector<PortWrite> twin = virtualWrites(c);
    runAttempts(kRealTimeAttempts, [&] {
        const RealRun real = realWrites(c, [&] { std::this_thread::sleep_for(kBlock); });
        EXPECT_EQ(real.writes, twin);
        EXPECT_LT(real.report.lateMaxUs,
                  std::chrono::duration_cast<std::chrono::microseconds>(kBlock).count() / 2);
    });
}

// Runs 1 to 3 of one loaded plot, each from where the last left the machine (a step line left
// high, the head moved, an axis halted in its wait), match the twin computed from the machine
// as it stands before each run: the path drawn, its times, the end and the end time.
TEST(ScheduleTest, EveryRunOfALoadedPlotMatchesItsOwnPreview) {
    // The last record leaves the X step line high; the second run's first X tick
    // makes no step.
    const std::string plot = "PD+7,+0;PD+0,+5;PU+3,+4;PD+5,+0;";
    RealTimeSchedule schedule(true);
    Rig rig([&] { return schedule.clockMs(); }, [&] { return schedule.createTimer(); },
            PlotterGeometry{}, kNormalSpeedFactor);
    std::int64_t runStartMs = 0;
    std::optional<PathRecorder> recorder;
    std::mutex mutex;
    std::condition_variable ended;
    bool over = false;
    std::int32_t recordRunning = 0;
    std::int64_t endMs = 0;
    schedule.setAfterTick([&] {
        if (rig.machine.plot.table.cursor.index() != recordRunning) {
            recorder->markBoundary();
            recordRunning = rig.machine.plot.table.cursor.index();
        }
        // The status poll ticks on after the run: only the first tick that finds it over counts.
        if (!rig.over() || over) return;
        endMs = schedule.clockMs() - runStartMs;
        std::lock_guard lock(mutex);
        over = true;
        ended.notify_all();
    });
    schedule.exclusive([&] {
        rig.load(plot);
        schedule.resumeTimeline(0us);
    });

    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        std::optional<TwinRun> preview;
        schedule.exclusive([&] {
            const auto [xKept, yKept] = rig.motion.keptAxisWaits();
            preview = runTwin(rig.machine, TwinStart(rig.plotter, xKept, yKept));
            over = false;
            runStartMs = schedule.clockMs();
            recorder.emplace(rig.plotter, [&] { return schedule.clockMs() - runStartMs; });
            rig.plotter.setStepObserver(&*recorder);
            rig.motion.plot_diagram();
            recordRunning = rig.machine.plot.table.cursor.index();
        });
        {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(ended.wait_for(lock, 30s, [&] { return over; }));
        }
        // Long enough for every kept wait to end before the next run starts.
        std::this_thread::sleep_for(150ms);
        schedule.exclusive([&] {
            recorder->markBoundary();
            EXPECT_EQ(recorder->path(), preview->path);
            EXPECT_EQ(endMs, preview->endMs);
            EXPECT_EQ(rig.plotter.x(), preview->plotter.x());
            EXPECT_EQ(rig.plotter.y(), preview->plotter.y());
            rig.plotter.setStepObserver(nullptr);
        });
    }
    schedule.shutDown();
}

// Handlers that each run past the next tick's due time keep the thread from ever waiting: every
// tick is late and released at once. Without a real block now and then, the kernel's real-time
// run limit (100 ms, set with the priority) would demote the thread a tenth of a second in. The
// run lasts six times that on the timeline, and longer in real time; the thread must end it at
// the priority it started with.
TEST(ScheduleTest, ARunOfLateTicksKeepsItsRealTimePriority) {
    RealTimeSchedule schedule(true);
    if (schedule.report().priority.grantedBy == GrantedBy::None) {
        GTEST_SKIP() << "no real-time priority here: " << schedule.report().priority.why;
    }
    const std::unique_ptr<TickTimer> timer = schedule.createTimer();
    timer->setInterval(1);
    timer->setOnTimer([](TickTimer&) {
        const auto until = std::chrono::steady_clock::now() + 1500us;
        while (std::chrono::steady_clock::now() < until) {
        }
    });
    timer->setEnabled(true);
    // The end comes as an event on the schedule's thread: a thread that never lets go of its
    // lock would keep an exclusive action out.
    std::mutex mutex;
    std::condition_variable ended;
    bool over = false;
    schedule.at(600, [&] {
        timer->setEnabled(false);
        schedule.holdTimeline();
        std::lock_guard lock(mutex);
        over = true;
        ended.notify_all();
    });
    schedule.exclusive([&] { schedule.resumeTimeline(0us); });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(ended.wait_for(lock, 30s, [&] { return over; }));
    }
    const TimingReport report = schedule.report();
    EXPECT_GT(report.ticks, 200U);
    EXPECT_EQ(report.priority.policy, SCHED_FIFO) << report.priority.why;
    EXPECT_EQ(report.priority.grantedBy, GrantedBy::Direct);
    schedule.shutDown();
}

// An ordinary user's schedule asks RealtimeKit, and its report says what it got.
TEST(ScheduleTest, AnOrdinaryUsersScheduleRunsAtRealtimeKitsPriority) {
    if (geteuid() != 0) GTEST_SKIP() << "the stand-in RealtimeKit grants only when run as root";
    RtkitBus bus;
    bus.startRealtimeKit({"--max-priority", "8"});
    onOrdinaryThread([] {
        RealTimeSchedule schedule;
        const PriorityStatus priority = schedule.report().priority;
        EXPECT_EQ(priority.policy, SCHED_RR);
        EXPECT_EQ(priority.priority, 8);
        EXPECT_EQ(priority.grantedBy, GrantedBy::RealtimeKit);
        schedule.shutDown();
        EXPECT_EQ(schedule.report().priority.grantedBy, GrantedBy::RealtimeKit);
    });
}

}  // namespace
}  // namespace steptrace::test
