// A termination signal ends the event loop as "Exit" does, and the handlers are put back after.
#include "timing/qt/quitonsignal.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <csignal>

namespace steptrace::test {
namespace {

class QuitOnSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(QuitOnSignalTest, TheSignalQuitsTheEventLoopWithStatusZero) {
    struct sigaction before = {};
    ::sigaction(GetParam(), nullptr, &before);
    {
        QuitOnSignal quitOnSignal({SIGTERM, SIGINT});
        // Both tied to `quitOnSignal`, so neither can outlive the test.
        QTimer::singleShot(10, &quitOnSignal, [] { std::raise(GetParam()); });
        // Only reached when the signal did not end the loop.
        QTimer::singleShot(5000, &quitOnSignal, [] { QCoreApplication::exit(3); });
        EXPECT_EQ(QCoreApplication::exec(), 0);
    }
    struct sigaction after = {};
    ::sigaction(GetParam(), nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitOnSignalTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) {
                             return std::string(info.param == SIGTERM ? "Term" : "Int");
                         });

}  // namespace
}  // namespace steptrace::test
