// The converter's progress hook: fractions that only grow and end at 1, the result unchanged by
// listening, and a false answer at any stage stops the conversion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/converterror.h"
#include "convert/qt/convertdrawing.h"

namespace steptrace::convert {
namespace {

std::string fixture(const char* file) {
    return std::string(STEPTRACE_FIXTURES) + "/convert/" + file;
}

TEST(ConvertProgressTest, FractionsGrowToOneAndLeaveThePlotAsItIs) {
    for (const char* file : {"star.svg", "curves.svg", "square.plt"}) {
        SCOPED_TRACE(file);
        std::vector<double> heard;
        ConvertOptions options;
        options.progress = [&](double fraction) {
            heard.push_back(fraction);
            return true;
        };
        const ConvertedPlot listened = convertDrawing(fixture(file), options);
        ASSERT_FALSE(heard.empty());
        EXPECT_GE(heard.front(), 0.0);
        EXPECT_DOUBLE_EQ(heard.back(), 1.0);
        for (std::size_t i = 1; i < heard.size(); ++i) EXPECT_LE(heard[i - 1], heard[i]);
        EXPECT_EQ(listened.plotText, convertDrawing(fixture(file), {}).plotText);
    }
}

// Cancelling while planning (the first half) and while the twin checks the plan (the second).
TEST(ConvertProgressTest, AFalseAnswerStopsTheConversion) {
    for (const double cancelAt : {0.0, 0.5, 0.99}) {
        SCOPED_TRACE(cancelAt);
        int callsAfterCancel = 0;
        bool cancelled = false;
        ConvertOptions options;
        options.progress = [&](double fraction) {
            if (cancelled) ++callsAfterCancel;
            cancelled = cancelled || fraction >= cancelAt;
            return !cancelled;
        };
        EXPECT_THROW(convertDrawing(fixture("curves.svg"), options), ConvertCancelled);
        EXPECT_TRUE(cancelled);
        EXPECT_EQ(callsAfterCancel, 0);
    }
}

}  // namespace
}  // namespace steptrace::convert
