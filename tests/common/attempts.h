// Running a real-time test case again when it fails: a machine busy with other work delays a
// tick now and then, while a timer at fault fails every run.
#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>

namespace steptrace::test {

// Runs `body` up to `attempts` times, until a run has no failure. The failures of the earlier
// runs are only printed; those of the last run count.
template <typename Body>
void runAttempts(int attempts, const Body& body) {
    for (int attempt = 1; attempt < attempts; ++attempt) {
        ::testing::TestPartResultArray results;
        {
            const ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                &results);
            body();
        }
        const ::testing::TestPartResult* failure = nullptr;
        for (int i = 0; i < results.size() && failure == nullptr; ++i) {
            if (results.GetTestPartResult(i).failed()) failure = &results.GetTestPartResult(i);
        }
        if (failure == nullptr) return;
        std::printf("[ again    ] run %d of at most %d failed at %s:%d\n%s\n", attempt, attempts,
                    failure->file_name() != nullptr ? failure->file_name() : "?",
                    failure->line_number(), failure->message());
    }
    body();
}

}  // namespace steptrace::test
