// A long run at 1 ms intervals on the real-time schedule while the window is driven: the file
// dialog opened and cancelled, an error box shown and closed, port and speed commands, direction
// overrides, then "stop". Lasts STEPTRACE_STRESS_SECONDS (12 s when unset) and prints its
// figures.
#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QPixmapCache>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <vector>

#include "common/timingallowance.h"
#include "stressrig.h"
#include "ui/mainwindow/plotfiledialog.h"
#include "ui/uitestsupport.h"

namespace steptrace::stress {
namespace {

constexpr std::int32_t kTicksPerRecord = 20;
constexpr std::int32_t kTickIntervalMs = 1;
// The slowest pace the run may keep: every tick as late as two allowances. Generous for a busy
// machine and for the window's commands, which hold the ticks back while they run; a schedule
// that releases its ticks several milliseconds late, or loses them, falls below it.
const double kMinimumRecordsPerSecond =
    1000 / (kTicksPerRecord * (kTickIntervalMs + 2 * test::kWaitAllowanceMs));
constexpr int kActionSpacingMs = 150;  // between two window commands
constexpr int kModalShownMs = 150;     // how long a dialog or box stays open
constexpr int kAfterStopMs = 300;      // watched for port writes after "stop"
// Heap the run may gain after its warm-up (Qt and the allocator settle): nothing else grows.
constexpr std::int64_t kMemoryGrowthBoundKb = 256;

enum class Kind { XOnly, YOnly, Diagonal };

Kind kindOf(std::int32_t ordinal) {
    return static_cast<Kind>(ordinal % 3);
}

// Every record of the table, all at 1 ms: X-only, Y-only and diagonal moves in turn, with both
// pens and both directions.
void fillTable(RecordTable& table) {
    std::int32_t ordinal = 0;
    for (Position position{1, 1}; position.holdsRecord(); position.advance(), ++ordinal) {
        Record& record = *table.find(position);
        const Kind kind = kindOf(ordinal);
        record.pen_bits = ordinal % 2 == 0 ? 0 : 16;
        record.Xdir = ordinal % 4 < 2 ? 2 : 0;
        record.Ydir = ordinal % 8 < 4 ? 8 : 0;
        record.Xsteps = kind == Kind::YOnly ? 0 : kTicksPerRecord;
        record.Ysteps = kind == Kind::XOnly ? 0 : kTicksPerRecord;
        record.Xinterval = record.Xsteps > 0 ? kTickIntervalMs : 0;
        record.Yinterval = record.Ysteps > 0 ? kTickIntervalMs : 0;
    }
    table.end_position = Position{Position::kRows + 1, 1}.index();
}

// Window commands in turn, one at a time, each scheduled when the one before has returned
// (a dialog's or a box's modal loop included).
class WindowDriver {
public:
    WindowDriver(ui::TForm1& form, std::function<void()> openDialog, std::function<void()> failLoad)
        : form_(form) {
        actions_ = {
            std::move(openDialog),
            [this] { form_.N3BC1->trigger(); },
            [this] { form_.RadioButton1->click(); },
            [this] { form_.high1->trigger(); },
            std::move(failLoad),
            [this] { form_.N2781->trigger(); },
            [this] { form_.RadioButton4->click(); },
            [this] { form_.medium1->trigger(); },
            [this] { form_.RadioButton2->click(); },
            [this] { form_.N2681->trigger(); },
            [this] { form_.RadioButton3->click(); },
            [this] { form_.Low1->trigger(); },
            [this] { form_.N3781->trigger(); },
        };
    }

    void start() { scheduleNext(); }
    void finish() { finished_ = true; }
    int actionsRun() const { return actionsRun_; }
    int actionCount() const { return static_cast<int>(actions_.size()); }

private:
    void scheduleNext() {
        QTimer::singleShot(kActionSpacingMs, [this] {
            if (finished_) return;
            actions_[static_cast<std::size_t>(actionsRun_) % actions_.size()]();
            ++actionsRun_;
            scheduleNext();
        });
    }

    ui::TForm1& form_;
    std::vector<std::function<void()>> actions_;
    int actionsRun_ = 0;
    bool finished_ = false;
};

TEST(StressRun, OneMillisecondTicksWhileTheWindowIsDrivenThenStop) {
    const double seconds = stressSeconds();
    const double warmUpSeconds = std::min(3.0, seconds / 3);
    Machine machine;
    fillTable(machine.plot.table);
    HandlerWatch watch;
    PortLog log(watch, machine.plot.table);
    RecordingPorts ports(log);
    ScheduledWindow window(machine, watch, ports);
    ui::TForm1* const form = &window.form();

    // "Load file" alternates between the real dialog, cancelled, and a name that is not there.
    ui::PlotFileDialog dialog;
    bool realDialog = false;
    form->setPlotFileChooser([&]() -> std::optional<QString> {
        if (realDialog) return dialog.choose(form);
        return QStringLiteral("/nonexistent/steptrace-stress.mind");
    });
    int dialogsClosed = 0;
    std::vector<QString> boxTexts;
    WindowDriver driver(
        *form,
        [&] {
            realDialog = true;
            closeModalSoon(kModalShownMs, [&](const QString&) { ++dialogsClosed; });
            form->Loadfile1->trigger();
        },
        [&] {
            realDialog = false;
            closeModalSoon(kModalShownMs, [&](const QString& text) { boxTexts.push_back(text); });
            form->Loadfile1->trigger();
        });

    // Qt keeps the file dialog's icons in its pixmap cache, a little more with every dialog, up
    // to 10 MB. Without it nothing grows, so that whatever else grows shows in the bound below.
    QPixmapCache::setCacheLimit(0);
    ASSERT_TRUE(ui::test::showActive(*form));
    int tickMultiplier = 0;
    window.exclusive([&] { tickMultiplier = machine.settings.tick_multiplier; });
    ASSERT_EQ(tickMultiplier, 1);
    form->Button1->click();
    driver.start();
    QElapsedTimer clock;
    clock.start();
    // The warm-up lasts until every window command has run twice, so that the first dialog of
    // each kind, which loads what Qt keeps for good, is behind it on a busy machine too.
    ui::test::waitUntil(
        [&] {
            return clock.elapsed() >= warmUpSeconds * 1000 &&
                   driver.actionsRun() >= 2 * driver.actionCount();
        },
        static_cast<int>(seconds * 1000) + 1000);
    const double warmSeconds = static_cast<double>(clock.elapsed()) / 1000;
    const int warmActions = driver.actionsRun();
    const std::int64_t warmKb = heapInUseKilobytes();
    ui::test::waitUntil([&] { return clock.elapsed() >= seconds * 1000; },
                        static_cast<int>(seconds * 1000) + 1000);
    const std::int64_t endKb = heapInUseKilobytes();
    driver.finish();
    form->Button3->click();
    std::int64_t writesAtStop = 0;
    std::array<std::int64_t, kTimerCount> ticksAtStop{};
    window.exclusive([&] {
        log.stopped = true;
        writesAtStop = log.writes;
        ticksAtStop = watch.ticks;
    });
    const double runSeconds = static_cast<double>(clock.elapsed()) / 1000;
    ui::test::waitUntil([] { return false; }, kAfterStopMs);
    const TimingReport timing = window.report();
    // Nothing runs after the stop; one more action orders what the handlers wrote before the
    // reads below.
    window.exclusive([] {});

    EXPECT_EQ(log.writesAfterStop, 0);
    EXPECT_EQ(log.writes, writesAtStop);
    EXPECT_EQ(watch.ticks, ticksAtStop);
    EXPECT_EQ(watch.overlaps, 0);
    EXPECT_EQ(watch.onGuiThread, 0);
    EXPECT_EQ(watch.offHandlerThread, 0);
    EXPECT_GT(watch.actions, 0);
    EXPECT_EQ(log.writesOutsideAxisTicks, 0);
    for (const TimerId id : {kStatusPoll, kXAxis, kYAxis}) EXPECT_FALSE(window.enabled(id));
    EXPECT_GE(dialogsClosed, 1);
    EXPECT_FALSE(boxTexts.empty());
    for (const QString& text : boxTexts) EXPECT_EQ(text, QStringLiteral("File not found."));

    // Each record done made exactly its ticks on the axis that ended it; the record the run
    // stopped in made no more than its count; nothing beyond it was touched.
    const std::int32_t current = recordOrdinal(machine.plot.table.cursor);
    const double recordsPerSecond = current / runSeconds;
    EXPECT_GE(recordsPerSecond, kMinimumRecordsPerSecond)
        << current << " records in " << runSeconds << " s";
    std::array<std::int64_t, 2> axisWrites{};
    for (std::int32_t r = 0; r < Position::kCapacity; ++r) {
        const auto [x, y] = log.perRecord[static_cast<std::size_t>(r)];
        axisWrites[0] += x;
        axisWrites[1] += y;
        if (r > current) {
            ASSERT_EQ(x + y, 0) << "record " << r + 1 << " beyond the cursor";
            continue;
        }
        if (r == current) {
            EXPECT_LE(x, kTicksPerRecord);
            EXPECT_LE(y, kTicksPerRecord);
            continue;
        }
        switch (kindOf(r)) {
            case Kind::XOnly:
                ASSERT_EQ(x, kTicksPerRecord) << "record " << r + 1;
                ASSERT_EQ(y, 0) << "record " << r + 1;
                break;
            case Kind::YOnly:
                ASSERT_EQ(x, 0) << "record " << r + 1;
                ASSERT_EQ(y, kTicksPerRecord) << "record " << r + 1;
                break;
            case Kind::Diagonal:
                ASSERT_TRUE((x == kTicksPerRecord && y < kTicksPerRecord) ||
                            (y == kTicksPerRecord && x < kTicksPerRecord))
                    << "record " << r + 1 << ": X " << x << ", Y " << y;
                break;
        }
    }
#ifndef STEPTRACE_TEST_SANITIZED
    // The sanitizers keep freed memory aside on purpose, so only the plain build is measured.
    EXPECT_LE(endKb - warmKb, kMemoryGrowthBoundKb);
#endif

    std::printf(
        "[ stress   ] %.1f s run: %d window commands (%d dialogs, %zu error boxes); "
        "%d records done (%.1f per second, at least %.1f); "
        "ticks handled X %lld, Y %lld, status %lld; writes X %lld, Y %lld; "
        "heap in use %lld kB after a %.1f s warm-up of %d commands, %lld kB at the end; "
        "%.1f ms behind the timeline, late p99 %lld us, max %lld us\n",
        runSeconds, driver.actionsRun(), dialogsClosed, boxTexts.size(), current, recordsPerSecond,
        kMinimumRecordsPerSecond, static_cast<long long>(watch.ticks[kXAxis]),
        static_cast<long long>(watch.ticks[kYAxis]),
        static_cast<long long>(watch.ticks[kStatusPoll]), static_cast<long long>(axisWrites[0]),
        static_cast<long long>(axisWrites[1]), static_cast<long long>(warmKb), warmSeconds,
        warmActions, static_cast<long long>(endKb), static_cast<double>(timing.behindUs) / 1000,
        static_cast<long long>(timing.lateP99Us), static_cast<long long>(timing.lateMaxUs));
}

}  // namespace
}  // namespace steptrace::stress
