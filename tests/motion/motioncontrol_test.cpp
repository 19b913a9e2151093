// Motion control: timer set-up, "stop", the status poll, loads during a run, and port failures.
#include "motion/motioncontrol.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "motionrig.h"
#include "text/messages.h"

namespace steptrace::test {
namespace {

// Constructing the rig already leaves the poll running, while both axis timers stay off until a
// plot is started. The 1 ms axis interval is the value at rest; in a run the ticks come further
// apart, as the later tests show with Y first at 13 ms and X at 17.
TEST(MotionControlTest, SetsUpThePollAndTheAxisTimers) {
    MotionRig rig;
    EXPECT_TRUE(rig.pollTimer->enabled());
    EXPECT_EQ(rig.pollTimer->interval(), 10u);
    EXPECT_FALSE(rig.xTimer->enabled());
    EXPECT_EQ(rig.xTimer->interval(), 1u);
    EXPECT_FALSE(rig.yTimer->enabled());
    EXPECT_EQ(rig.yTimer->interval(), 1u);
    EXPECT_EQ(rig.motion.phase(), RunPhase::Idle);
}

TEST(MotionControlTest, PollShowsTheStatusEveryTenMilliseconds) {
    MotionRig rig;
    std::vector<std::pair<std::int64_t, std::int32_t>> shown;
    rig.motion.setOnStatus(
        [&](std::int32_t status) { shown.emplace_back(rig.clock.now(), status); });
    // advanceTo moves the time to 20 but leaves the tick due at 20 pending, while runUntil also
    // fires what is due at its end. The status set in between is therefore what the poll at 20
    // reads: 10 shows 127 (0x7F), 20 and 30 show 111 (0x6F).
    rig.clock.advanceTo(20);
    rig.bus.setStatus(0x6F);
    rig.clock.runUntil(30);

    EXPECT_EQ(shown, (std::vector<std::pair<std::int64_t, std::int32_t>>{
                         {10, 127}, {20, 111}, {30, 111}}));
    EXPECT_EQ(rig.machine.run.status_byte, 111);
}

TEST(MotionControlTest, StopHaltsTheAxesAndThePollAtOnce) {
    MotionRig rig;
    rig.load("PD+3,+4;");
    rig.motion.plot_diagram();
    rig.clock.runUntil(30);
    rig.motion.stop();
    // Set only after the stop, so a poll that still ran would bring 95 into status_byte. The last
    // real poll, at 30, read 127.
    rig.bus.setStatus(95);
    rig.clock.runUntil(1000);

    // Y ticks every 13 ms and X every 17, so by 30 there are Y at 13, X at 17 and Y at 26. X's
    // next tick, at 34, must not appear although the clock goes on to 1000.
    EXPECT_EQ(rig.trace(), dataWrites({{13, 12}, {17, 1}, {26, 8}}));
    EXPECT_EQ(rig.machine.run.status_byte, 127);  // the poll no longer reads
    EXPECT_EQ(rig.motion.phase(), RunPhase::Stopped);
    EXPECT_FALSE(rig.motion.axisTimersArmed());
    EXPECT_FALSE(rig.pollTimer->enabled());
}

// A threaded timer may have handed a tick to the main thread just before "stop".
TEST(MotionControlTest, TickArrivingAfterStopDoesNothing) {
    MotionRig rig;
    // Set before the run so that the poll at 10 has read it when X first ticks at 17.
    rig.bus.setStatus(111);
    rig.load("PD+3,+4;");
    rig.motion.plot_diagram();
    rig.clock.runUntil(20);  // Y ticked at 13, X at 17 (turned clockwise by the switch)
    rig.motion.stop();
    const std::vector<TraceLine> writesBefore = rig.trace();
    // It also differs from the 111 on the bus, so a late poll that still read the port would
    // overwrite it and show up in the last check.
    rig.machine.run.status_byte = 95;  // a tick that ran would turn X back

    // The handlers are called directly, as a queued tick would do. Switching the timers off cannot
    // hold back such a call, so each handler has to check for itself that the run is over.
    rig.motion.statusPollTick();
    rig.motion.xAxisTick();
    rig.motion.yAxisTick();

    EXPECT_EQ(rig.trace(), writesBefore);
    // Xdir is kept in the table's record {1, 1}, not in the run state, so a stray X tick would
    // leave its mark in the loaded plot as well as in the counters.
    EXPECT_EQ(rig.machine.plot.table.find({1, 1})->Xdir, 2);
    EXPECT_EQ(rig.machine.run.Xticks, 1);
    EXPECT_EQ(rig.machine.run.Yticks, 1);
    EXPECT_EQ(rig.machine.run.status_byte, 95);
}

TEST(MotionControlTest, StartAfterStopResumesThePollAndRunsFromTheFirstRecord) {
    MotionRig rig;
    rig.load("PD+3,+4;");
    rig.motion.plot_diagram();
    rig.clock.runUntil(30);
    rig.motion.stop();
    rig.bus.setStatus(111);  // turns X clockwise
    // The time moves on before the restart without anything firing, because stop left no timer
    // enabled. The runUntil(100) below then fires only what the new start made due at 100.
    rig.clock.advanceTo(100);
    rig.motion.plot_diagram();
    rig.clock.runUntil(100);

    // Both axes were halted mid-wait long ago, so they tick at once; the poll begins a full
    // wait with the run, as in the twin, and reads the switches 10 ms into it.
    EXPECT_TRUE(rig.pollTimer->enabled());
    EXPECT_EQ(rig.machine.run.status_byte, 127);
    const std::vector<TraceLine> all = rig.trace();
    // Skips the three writes made before the stop, at 13, 17 and 26. At 100 X comes before Y,
    // because ticks due at the same ms fire in the order the timers were created.
    const std::vector<TraceLine> restarted(all.begin() + 3, all.end());
    EXPECT_EQ(restarted, dataWrites({{100, 1}, {100, 8 | 4}}));
    // The restarted poll is due at 100 + 10 = 110. At 109 status_byte must still hold the old 127,
    // and the tick at 110 brings in 111.
    rig.clock.advanceTo(109);
    EXPECT_EQ(rig.machine.run.status_byte, 127);
    rig.clock.runUntil(110);
    EXPECT_EQ(rig.machine.run.status_byte, 111);
    EXPECT_EQ(rig.motion.phase(), RunPhase::Running);
}

TEST(MotionControlTest, PollBeforeTheActivationResetReadsNothing) {
    MotionRig rig({.activationReset = false});
    int shown = 0;
    rig.motion.setOnStatus([&](std::int32_t) { ++shown; });
    rig.clock.runUntil(100);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(rig.machine.run.status_byte, 0);

    // From here a poll counts. One interval later, at 110, exactly one status has been shown, so
    // nothing from the first 100 ms is made up for.
    rig.machine.settings.activationReset();
    rig.clock.runUntil(110);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(rig.machine.run.status_byte, 127);
}

// Remembers every port access; the status register reads 0x7F.
class RecordingFactory : public PortDeviceFactory {
public:
    // Reads and writes share one list in the factory, so their order stays visible even when they
    // go through devices opened for different bases.
    struct Access {
        char kind;  // 'r' read, 'w' write
        std::uint16_t address;
        bool operator==(const Access&) const = default;
    };
    // The base is ignored because each access brings its full address. The device refers back to
    // this factory, so a test must declare the factory before the rig that uses it, to have it
    // destroyed last.
    Opened open(std::uint16_t) override { return {std::make_unique<Device>(*this), {}, {}}; }
    std::vector<Access> accesses;

private:
    class Device : public PortDevice {
    public:
        explicit Device(RecordingFactory& owner) : owner_(owner) {}
        void outWord(std::uint16_t address, std::uint16_t) override {
            owner_.accesses.push_back({'w', address});
        }
        std::uint8_t inByte(std::uint16_t address) override {
            owner_.accesses.push_back({'r', address});
            return 0x7F;
        }

    private:
        RecordingFactory& owner_;
    };
};

TEST(MotionControlTest, PortBaseChangeMovesTheNextAccesses) {
    RecordingFactory factory;
    MotionRig rig({.factory = &factory});
    rig.load("PD+3,+4;");
    rig.clock.runUntil(10);
    // Changed after the poll at 10 has read 0x379. No reopening is asked for: the next poll reads
    // 0x3BC + 1 = 0x3BD, and the first Y tick, 13 ms after the start at 10, writes to 0x3BC.
    rig.machine.settings.port_base = 0x3BC;
    rig.motion.plot_diagram();
    rig.clock.runUntil(23);  // the poll at 20, the first Y tick at 23

    using Access = RecordingFactory::Access;
    EXPECT_EQ(factory.accesses, (std::vector<Access>{{'r', 0x379}, {'r', 0x3BD}, {'w', 0x3BC}}));
}

TEST(MotionControlTest, SuccessfulLoadEndsTheRunAndFailedLoadLeavesItAlone) {
    MotionRig rig;
    rig.load("PD+3,+4;");
    rig.motion.plot_diagram();
    rig.clock.runUntil(20);
    LoadDisplay display;
    // The loader receives the halt as a callback and calls it only when the load succeeds. That is
    // why the missing file below throws with the run still going and its axis timers armed.
    const auto haltAxes = [&] { rig.motion.haltAxes(); };

    EXPECT_ANY_THROW(loadPlotFile(STEPTRACE_FIXTURES "/scenarios/no-such-file.mind",
                                  rig.machine.plot, 1.0, display, haltAxes));
    EXPECT_EQ(rig.motion.phase(), RunPhase::Running);
    EXPECT_TRUE(rig.motion.axisTimersArmed());

    loadPlotFile(STEPTRACE_FIXTURES "/scenarios/diagonal.mind", rig.machine.plot, 1.0, display,
                 haltAxes);
    // Counted after the load, so the check covers the ticks that would have followed. Unlike stop,
    // haltAxes ends in Idle and leaves the poll enabled.
    const std::size_t writesAtLoad = rig.trace().size();
    rig.clock.runUntil(1000);
    EXPECT_EQ(rig.trace().size(), writesAtLoad);
    EXPECT_EQ(rig.motion.phase(), RunPhase::Idle);
    EXPECT_FALSE(rig.motion.axisTimersArmed());
    EXPECT_TRUE(rig.pollTimer->enabled());
}

// A device that refuses its first `failures` accesses of one kind with the reason "wire cut".
class FailingFactory : public PortDeviceFactory {
public:
    // failWrites picks the refused kind, and the other kind works normally. Opening always
    // succeeds, so a failure can only come from an access.
    FailingFactory(bool failWrites, int failures) : failWrites_(failWrites), failures_(failures) {}
    Opened open(std::uint16_t) override { return {std::make_unique<Device>(*this), {}, {}}; }

private:
    class Device : public PortDevice {
    public:
        explicit Device(FailingFactory& owner) : owner_(owner) {}
        void outWord(std::uint16_t, std::uint16_t) override {
            if (owner_.failWrites_) owner_.fail();
        }
        std::uint8_t inByte(std::uint16_t) override {
            if (!owner_.failWrites_) owner_.fail();
            return 0x7F;
        }

    private:
        FailingFactory& owner_;
    };
    // Counts down and throws until the count is used up, then returns so that the access goes
    // through. With failures = 1 the first access of the chosen kind fails and the second
    // succeeds. The count belongs to the factory, so opening another device does not restart it.
    void fail() {
        if (failures_ > 0) {
            --failures_;
            throw PortError("wire cut");
        }
    }
    bool failWrites_;
    int failures_;
};

struct FailureCase {
    std::string name;
    bool failWrites;
    std::uint16_t address;  // where the refused access went
};

class PortFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(PortFailureTest, IsReportedOnceAndStopsEverything) {
    const FailureCase& c = GetParam();
    // The 10000 ms of this test hold 1000 poll intervals, so 1000 failures would last for every
    // poll. A single report therefore means the timers stopped, not that the device recovered.
    FailingFactory factory(c.failWrites, 1000);
    MotionRig rig({.factory = &factory});
    std::vector<std::string> reports;
    // The timers are checked inside the handler because they must already be off when the report
    // is delivered, not just by the end of the test.
    rig.motion.setOnFailure([&](const std::string& message) {
        EXPECT_FALSE(rig.pollTimer->enabled());
        EXPECT_FALSE(rig.motion.axisTimersArmed());
        reports.push_back(message);
    });
    rig.load("PD+3,+4;");
    rig.motion.plot_diagram();
    rig.clock.runUntil(10000);

    EXPECT_EQ(reports, std::vector<std::string>{messages::portAccessFailed(c.address, "wire cut")});
    EXPECT_EQ(rig.motion.phase(), RunPhase::Failed);
    EXPECT_FALSE(rig.pollTimer->enabled());
    EXPECT_FALSE(rig.motion.axisTimersArmed());
}

// A refused read shows at the first poll, at 10 ms, before any axis tick; a refused write shows at
// the first Y tick, at 13 ms. The names become part of the test names, so they must be unique and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PortFailureTest,
                         testing::Values(FailureCase{"WriteRefused", true, 0x378},
                                         FailureCase{"StatusReadRefused", false, 0x379}),
                         [](const auto& info) { return info.param.name; });

// A device whose status register goes away at its `lostAtRead`-th read, counted from 1.
class LosingFactory : public PortDeviceFactory {
public:
    explicit LosingFactory(int lostAtRead) : lostAtRead_(lostAtRead) {}
    Opened open(std::uint16_t) override { return {std::make_unique<Device>(*this), {}, {}}; }

private:
    class Device : public PortDevice {
    public:
        explicit Device(LosingFactory& owner) : owner_(owner) {}
        // Writes succeed, so a run goes on normally until the status read fails.
        void outWord(std::uint16_t, std::uint16_t) override {}
        std::uint8_t inByte(std::uint16_t) override {
            // The count goes up before the comparison, so 1 refuses the very first read and 7 lets
            // six through. With >= the device stays lost: each later read throws too, and a poll
            // left running would report again.
            if (++owner_.reads_ >= owner_.lostAtRead_)
                throw PortLostError("/dev/parport9", EIO, "gone");
            return 0x7F;
        }

    private:
        LosingFactory& owner_;
    };
    int lostAtRead_;
    int reads_ = 0;
};

struct LostCase {
    std::string name;
    // The plot is loaded in both cases; this decides only whether it is started. A loaded plot
    // alone must not put a record number into the report.
    bool run;
    int lostAtRead;
    std::string report;
};

class PortLostTest : public testing::TestWithParam<LostCase> {};

// The status poll reads every 10 ms; the first record ends at 52 ms, so the 7th read (70 ms)
// falls in the second.
TEST_P(PortLostTest, NamesTheRecordOnlyDuringARun) {
    LosingFactory factory(GetParam().lostAtRead);
    MotionRig rig({.factory = &factory});
    std::vector<std::string> reports;
    rig.motion.setOnFailure([&](const std::string& message) { reports.push_back(message); });
    rig.load("PD+3,+4;PD+30,+0;");
    if (GetParam().run) rig.motion.plot_diagram();
    rig.clock.runUntil(10000);
    EXPECT_EQ(reports, std::vector<std::string>{GetParam().report});
}

// Idle loses the port at the 10 ms poll and reports the bare reason. SecondRecord gets the device,
// record 2 and the error number instead.
INSTANTIATE_TEST_SUITE_P(Cases, PortLostTest,
                         testing::Values(LostCase{"Idle", false, 1, "gone"},
                                         LostCase{"SecondRecord", true, 7,
                                                  messages::portFailedAtRecord("/dev/parport9", 2,
                                                                               EIO)}),
                         [](const auto& info) { return info.param.name; });

TEST(MotionControlTest, StartAfterAPassingPortFailureRunsThePlot) {
    // Only the first write, at 13 ms, is refused, so the second start meets a working port.
    FailingFactory factory(true, 1);
    MotionRig rig({.factory = &factory});
    int reports = 0;
    rig.motion.setOnFailure([&](const std::string&) { ++reports; });
    rig.load("PD+3,+4;");
    rig.motion.plot_diagram();
    rig.clock.runUntil(100);
    ASSERT_EQ(rig.motion.phase(), RunPhase::Failed);

    // Started straight from Failed, with no stop or load in between. The record needs 52 ms of
    // ticks, well inside the time left until 1000, and the report count must stay at 1.
    rig.motion.plot_diagram();
    rig.clock.runUntil(1000);
    EXPECT_EQ(rig.motion.phase(), RunPhase::Done);
    EXPECT_EQ(reports, 1);
}

TEST(MotionControlTest, DestroyingItStopsAndUnbindsTheTimers) {
    // The parts are wired by hand because the timers have to outlive the MotionControl here; in a
    // MotionRig they all go together.
    VirtualClock clock;
    SimulatedBus bus;
    SimulatedPortFactory factory(bus);
    Machine machine;
    machine.settings.activationReset();
    PortAccess port(machine.run, factory);
    const auto poll = clock.createTimer();
    const auto x = clock.createTimer();
    const auto y = clock.createTimer();
    {
        MotionControl motion(machine, {*poll, *x, *y}, port);
        LoadDisplay display;
        commitPlot(preparePlot("PD+3,+4;", machine.plot.table, 1.0), machine.plot, display);
        motion.plot_diagram();
        // Y has ticked at 13 and X at 17, and the record would last until 52, so the object is
        // destroyed in mid-run with all three timers in use.
        clock.runUntil(20);
    }
    const std::size_t writes = bus.writeCount();
    clock.runUntil(1000);
    EXPECT_FALSE(poll->enabled());
    EXPECT_FALSE(x->enabled());
    EXPECT_FALSE(y->enabled());
    // No value means that no timer on this clock has a tick pending.
    EXPECT_FALSE(clock.nextTickTime().has_value());
    EXPECT_EQ(bus.writeCount(), writes);
}

}  // namespace
}  // namespace steptrace::test
