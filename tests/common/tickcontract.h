// The tick-timer contract: one set of cases run against every TickTimer implementation.
//
// Each implementation supplies a driver type with
//   std::unique_ptr<TickTimer> createTimer();
//   void runTo(double time);  // lets time pass up to `time` ms after the driver was made,
//                             // handling ticks; what follows acts at that time, before
//                             // any tick due exactly then
//   double now();             // ms since the driver was made
//   static constexpr double kLateness;  // ms a wait or an action may end late
//   static constexpr double kEarliness; // ms a tick may come before its time: less than the
//                                       // clock's resolution, where an action counts from the
//                                       // clock's whole millisecond before it
//   static constexpr int kAttempts;     // runs of a case until one passes (see attempts.h)
// and instantiates the suite with INSTANTIATE_TYPED_TEST_SUITE_P(Name, TickContract, Driver).
// Ticks are checked against their nominal times: never before (by more than kEarliness), and
// the n-th tick late by at most (n + 1) x kLateness, as lateness adds up over the waits and
// actions before it. So a timer late by well over kLateness in every wait fails within a few
// ticks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/attempts.h"
#include "timing/ticktimer.h"

namespace steptrace {

// One timer on a fresh driver, recording the times at which its handler runs.
template <typename Driver>
class TickRun {
public:
    TickRun() : timer(driver.createTimer()) {}

    TickTimer::Handler recorder() {
        return [this](TickTimer&) { ticks.push_back(driver.now()); };
    }

    void start(std::uint32_t interval) {
        timer->setInterval(interval);
        timer->setOnTimer(recorder());
        timer->setEnabled(true);
    }

    void expectTicksAt(const std::vector<double>& expected) const { expectTimes(ticks, expected); }

    static void expectTimes(const std::vector<double>& times, const std::vector<double>& expected) {
        ASSERT_EQ(times.size(), expected.size()) << "ticks: " << ::testing::PrintToString(times);
        for (std::size_t i = 0; i < times.size(); ++i) {
            SCOPED_TRACE("tick " + std::to_string(i + 1));
            EXPECT_GE(times[i], expected[i] - Driver::kEarliness);
            EXPECT_LE(times[i], expected[i] + static_cast<double>(i + 2) * Driver::kLateness);
        }
    }

    Driver driver;
    std::unique_ptr<TickTimer> timer;
    std::vector<double> ticks;  // ms
};

using TickAction = std::function<void(TickTimer& timer, const TickTimer::Handler& recorder)>;

template <typename Driver>
class TickContract : public ::testing::Test {};

TYPED_TEST_SUITE_P(TickContract);

TYPED_TEST_P(TickContract, FirstTickComesOneIntervalAfterTheStart) {
    test::runAttempts(TypeParam::kAttempts, [&] {
        struct Row {
            const char* name;
            TickAction start;  // at 50 ms, on a timer with neither interval nor handler
        };
        const std::vector<Row> rows = {
            {"interval, handler, then enabled",
             [](TickTimer& t, const TickTimer::Handler& h) {
                 t.setInterval(100);
                 t.setOnTimer(h);
                 t.setEnabled(true);
             }},
            {"enabled, handler, then interval",
             [](TickTimer& t, const TickTimer::Handler& h) {
                 t.setEnabled(true);
                 t.setOnTimer(h);
                 t.setInterval(100);
             }},
            {"enabled, interval, then handler",
             [](TickTimer& t, const TickTimer::Handler& h) {
                 t.setEnabled(true);
                 t.setInterval(100);
                 t.setOnTimer(h);
             }},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            TickRun<TypeParam> run;
            run.driver.runTo(50);
            row.start(*run.timer, run.recorder());
            run.driver.runTo(220);
            run.expectTicksAt({150});
        }
    });
}

TYPED_TEST_P(TickContract, TicksOnceEveryInterval) {
    test::runAttempts(TypeParam::kAttempts, [&] {
        TickRun<TypeParam> run;
        run.start(100);
        run.driver.runTo(390);
        run.expectTicksAt({100, 200, 300});
    });
}

TYPED_TEST_P(TickContract, NewIntervalAppliesFromTheNextWait) {
    test::runAttempts(TypeParam::kAttempts, [&] {
        TickRun<TypeParam> run;
        run.start(100);
        run.driver.runTo(50);
        run.timer->setInterval(200);
        run.driver.runTo(380);
        run.expectTicksAt({100, 300});
    });
}

TYPED_TEST_P(TickContract, HaltedTimerFinishesItsWaitWhenStartedAgain) {
    test::runAttempts(TypeParam::kAttempts, [&] {
        struct Row {
            const char* name;
            TickAction halt;  // at 30 ms, in a 100 ms wait begun at 0
            double resumeAt;  // ms
            TickAction resume;
            double until;  // ms
            std::vector<double> expected;
        };
        const auto disable = [](TickTimer& t, const TickTimer::Handler&) { t.setEnabled(false); };
        const auto enable = [](TickTimer& t, const TickTimer::Handler&) { t.setEnabled(true); };
        const auto zeroInterval = [](TickTimer& t, const TickTimer::Handler&) { t.setInterval(0); };
        const std::vector<Row> rows = {
            {"disabled, enabled before the end", disable, 60, enable, 270, {100, 200}},
            {"interval 0, back before the end",
             zeroInterval,
             60,
             [](TickTimer& t, const TickTimer::Handler&) { t.setInterval(100); },
             270,
             {100, 200}},
            {"handler removed, set again before the end",
             [](TickTimer& t, const TickTimer::Handler&) { t.setOnTimer(nullptr); },
             60,
             [](TickTimer& t, const TickTimer::Handler& h) { t.setOnTimer(h); },
             270,
             {100, 200}},
            {"interval 0, back as 150 ms before the end",
             zeroInterval,
             60,
             [](TickTimer& t, const TickTimer::Handler&) { t.setInterval(150); },
             340,
             {100, 250}},
            {"disabled, enabled after the end", disable, 150, enable, 320, {150, 250}},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            TickRun<TypeParam> run;
            run.start(100);
            run.driver.runTo(30);
            row.halt(*run.timer, run.recorder());
            run.driver.runTo(row.resumeAt);
            row.resume(*run.timer, run.recorder());
            run.driver.runTo(row.until);
            run.expectTicksAt(row.expected);
        }
    });
}

TYPED_TEST_P(TickContract, TimerStoppedInItsHandlerBeginsAFullWaitWhenStarted) {
    test::runAttempts(TypeParam::kAttempts, [&] {
        struct Row {
            const char* name;
            bool restartInHandler;
            double restartAt;  // ms, when not restarted in the handler
            std::vector<double> expected;
        };
        const std::vector<Row> rows = {
            {"restarted in the handler", true, 0, {100, 200}},
            {"restarted before the old end", false, 150, {100, 250}},
            {"restarted after the old end", false, 250, {100, 350}},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            TickRun<TypeParam> run;
            run.timer->setInterval(100);
            run.timer->setOnTimer([&](TickTimer& self) {
                run.ticks.push_back(run.driver.now());
                if (run.ticks.size() == 1) {
                    self.setEnabled(false);
                    self.setEnabled(row.restartInHandler);
                }
            });
            run.timer->setEnabled(true);
            if (!row.restartInHandler) {
                run.driver.runTo(row.restartAt);
                run.timer->setEnabled(true);
            }
            run.driver.runTo(row.expected.back() + 80);
            run.expectTicksAt(row.expected);
        }
    });
}

// At the end of a record the axis that ended it halts both axis timers from its handler and
// starts them again. The other axis finishes the wait it was in: here both are due together,
// so it ticks at once, right after the first, every time.
TYPED_TEST_P(TickContract, TimerHaltedAndRestartedByAnotherTimersHandlerFinishesItsWait) {
    test::runAttempts(TypeParam::kAttempts, [&] {
        constexpr std::uint32_t kInterval = 40;  // ms
        constexpr int kRecords = 12;
        TickRun<TypeParam> x;
        TypeParam& driver = x.driver;
        const std::unique_ptr<TickTimer> y = driver.createTimer();
        std::vector<double> yTicks;
        x.timer->setInterval(kInterval);
        y->setInterval(kInterval);
        x.timer->setOnTimer([&](TickTimer& self) {
            x.ticks.push_back(driver.now());
            self.setEnabled(false);
            y->setEnabled(false);
            self.setEnabled(true);
            y->setEnabled(true);
        });
        y->setOnTimer([&](TickTimer&) { yTicks.push_back(driver.now()); });
        x.timer->setEnabled(true);
        y->setEnabled(true);
        driver.runTo(kRecords * kInterval + kInterval / 2);
        std::vector<double> expected;
        for (int n = 1; n <= kRecords; ++n) {
            expected.push_back(n * kInterval);
        }
        {
            SCOPED_TRACE("X, ending every record");
            x.expectTicksAt(expected);
        }
        SCOPED_TRACE("Y, halted and restarted by X");
        TickRun<TypeParam>::expectTimes(yTicks, expected);
    });
}

TYPED_TEST_P(TickContract, SettingTheCurrentValueChangesNothing) {
    test::runAttempts(TypeParam::kAttempts, [&] {
        TickRun<TypeParam> run;
        run.start(100);
        run.driver.runTo(50);
        run.timer->setEnabled(true);
        run.timer->setInterval(100);
        run.driver.runTo(270);
        run.expectTicksAt({100, 200});
        EXPECT_TRUE(run.timer->enabled());
        EXPECT_EQ(run.timer->interval(), 100u);
    });
}

TYPED_TEST_P(TickContract, DoesNotTickUnlessEnabledWithAnIntervalAndAHandler) {
    test::runAttempts(TypeParam::kAttempts, [&] {
        struct Row {
            const char* name;
            TickAction setUp;   // at 0 ms
            TickAction at50ms;  // at 50 ms
        };
        const auto nothing = [](TickTimer&, const TickTimer::Handler&) {};
        const auto startAt100ms = [](TickTimer& t, const TickTimer::Handler& h) {
            t.setInterval(100);
            t.setOnTimer(h);
            t.setEnabled(true);
        };
        const std::vector<Row> rows = {
            {"never enabled",
             [](TickTimer& t, const TickTimer::Handler& h) {
                 t.setInterval(100);
                 t.setOnTimer(h);
             },
             nothing},
            {"interval 0",
             [](TickTimer& t, const TickTimer::Handler& h) {
                 t.setOnTimer(h);
                 t.setEnabled(true);
             },
             nothing},
            {"no handler",
             [](TickTimer& t, const TickTimer::Handler&) {
                 t.setInterval(100);
                 t.setEnabled(true);
             },
             nothing},
            {"disabled during the wait", startAt100ms,
             [](TickTimer& t, const TickTimer::Handler&) { t.setEnabled(false); }},
            {"interval set to 0 during the wait", startAt100ms,
             [](TickTimer& t, const TickTimer::Handler&) { t.setInterval(0); }},
            {"handler removed during the wait", startAt100ms,
             [](TickTimer& t, const TickTimer::Handler&) { t.setOnTimer(nullptr); }},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            TickRun<TypeParam> run;
            row.setUp(*run.timer, run.recorder());
            run.driver.runTo(50);
            row.at50ms(*run.timer, run.recorder());
            run.driver.runTo(250);
            run.expectTicksAt({});
        }
    });
}

// The interval is a whole 32-bit number of milliseconds: 65636 is not cut to 100.
TYPED_TEST_P(TickContract, IntervalIsKeptWhole) {
    test::runAttempts(TypeParam::kAttempts, [&] {
        TickRun<TypeParam> run;
        run.start(65636);
        run.driver.runTo(250);
        EXPECT_EQ(run.timer->interval(), 65636u);
        run.expectTicksAt({});
    });
}

TYPED_TEST_P(TickContract, ThrowingHandlerStopsItsTimerForGoodAndIsReported) {
    test::runAttempts(TypeParam::kAttempts, [&] {
        TickRun<TypeParam> other;
        TypeParam& driver = other.driver;
        const std::unique_ptr<TickTimer> failing = driver.createTimer();
        int calls = 0;
        std::vector<std::string> reported;
        failing->setInterval(100);
        failing->setOnTimer([&](TickTimer&) {
            ++calls;
            throw std::runtime_error("port gone");
        });
        failing->setOnError([&](TickTimer& sender, std::exception_ptr error) {
            EXPECT_EQ(&sender, failing.get());
            try {
                std::rethrow_exception(error);
            } catch (const std::runtime_error& e) {
                reported.push_back(e.what());
            }
        });
        failing->setEnabled(true);
        other.start(100);
        driver.runTo(150);
        failing->setEnabled(false);
        failing->setEnabled(true);
        driver.runTo(390);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(reported, std::vector<std::string>{"port gone"});
        other.expectTicksAt({100, 200, 300});
    });
}

REGISTER_TYPED_TEST_SUITE_P(TickContract, FirstTickComesOneIntervalAfterTheStart,
                            TicksOnceEveryInterval, NewIntervalAppliesFromTheNextWait,
                            HaltedTimerFinishesItsWaitWhenStartedAgain,
                            TimerStoppedInItsHandlerBeginsAFullWaitWhenStarted,
                            TimerHaltedAndRestartedByAnotherTimersHandlerFinishesItsWait,
                            SettingTheCurrentValueChangesNothing,
                            DoesNotTickUnlessEnabledWithAnIntervalAndAHandler, IntervalIsKeptWhole,
                            ThrowingHandlerStopsItsTimerForGoodAndIsReported);

}  // namespace steptrace
