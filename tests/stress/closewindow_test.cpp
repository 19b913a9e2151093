// Closing the window in the middle of a run, five times over: each time the program, a child
// process on the real-time schedule, must be gone within a second of the close.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

#include "common/timingallowance.h"
#include "ui/uitestsupport.h"

namespace steptrace::stress {
namespace {

constexpr int kRuns = 5;
#ifdef STEPTRACE_TEST_SANITIZED
// A sanitized process's exit also unmaps the sanitizer's shadow memory, which on a busy machine
// takes up to two seconds of its own.
constexpr int kExitWithinMs = 3000;
#else
constexpr int kExitWithinMs = 1000;
#endif
constexpr int kStartWithinMs = 30000;  // a child under a sanitizer starts slowly
// Diagonal moves of several seconds each: the run is always in progress at the close.
constexpr const char* kPlot = "PD+500,+500;PU-500,-500;";

TEST(ClosingMidRun, TheProgramExitsWithinASecondEveryTime) {
    QTemporaryDir dir;
    const QString plot = dir.filePath(QStringLiteral("long.mind"));
    ui::test::writeFile(plot, kPlot);
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> closeAfterMs(50, 800);

    for (int run = 1; run <= kRuns; ++run) {
        const int closeAfter = closeAfterMs(random);
        SCOPED_TRACE("run " + std::to_string(run) + ", closed after " + std::to_string(closeAfter) +
                     " ms");
        QProcess child;
        child.start(QStringLiteral(STEPTRACE_STRESS_WINDOW), {plot, QString::number(closeAfter)});
        ASSERT_TRUE(child.waitForStarted(kStartWithinMs));

        QByteArray output;
        const QDeadlineTimer closing(kStartWithinMs);
        while (!output.contains("closing\n") && !closing.hasExpired() &&
               child.state() == QProcess::Running) {
            child.waitForReadyRead(10);
            output += child.readAllStandardOutput();
        }
        ASSERT_EQ(output, QByteArray("started\nclosing\n"));
        QElapsedTimer sinceClose;
        sinceClose.start();
        const bool exited = child.waitForFinished(kExitWithinMs);
        const qint64 exitMs = sinceClose.elapsed();
        if (!exited) child.kill();
        EXPECT_TRUE(exited) << "still running " << kExitWithinMs << " ms after the close";
        child.waitForFinished();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        std::printf("[ close    ] run %d: closed after %d ms, exited %lld ms later\n", run,
                    closeAfter, static_cast<long long>(exitMs));
    }
}

}  // namespace
}  // namespace steptrace::stress
