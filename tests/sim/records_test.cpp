// steptrace-sim --records: one line per loaded record position, column 255 left out.
#include <gtest/gtest.h>

#include "simrunner.h"

namespace steptrace::simtest {
namespace {

using nlohmann::json;

std::string repeated(const std::string& record, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += record;
    return text;
}

// The raw lines are compared because parsed JSON would hide the key order and treat 10 and 10.0 as
// equal.
TEST(SimRecords, PrintsPeriodsSoTheyReadBackAsTheSameDouble) {
    const SimResult result = runSim({"--records", fixture("pd34.mind"), fixture("xonly.mind")});

    ASSERT_EQ(result.lines.size(), 5u);  // load, record, load, record, end
    // The diagonal 3,4 move is 5 long, so the periods are 10 * 5/3 and 10 * 5/4. The texts cut
    // them to 16 and 12, while the intervals go up to 17 and 13.
    EXPECT_EQ(result.lines[1],
              R"({"event":"record","index":0,"row":1,"col":1,"pen_bits":0,"Xdir":0,"Ydir":8,)"
              R"("Xsteps":4,"Ysteps":4,"Xperiod":16.666666666666668,"Yperiod":12.5,)"
              R"("Xinterval_text":"   16","Yinterval_text":"   12","Xinterval":17,)"
              R"("Yinterval":13})");
    // A whole period keeps its ".0"; the unused Y period is 0.0.
    EXPECT_NE(result.lines[3].find(R"("Xperiod":10.0,"Yperiod":0.0,)"), std::string::npos)
        << result.lines[3];
}

TEST(SimRecords, SkipsColumn255AndEndsAtTheLastLoadsEnd) {
    const ScratchDir dir;
    // A row holds 254 usable columns, so the 255th record spills into row 2.
    const std::string big = dir.write("big.mind", repeated("PU-2,+1;", 255));
    const std::string failing = fixture("badnumber.mind");
    const std::string small = fixture("pd34.mind");
    const SimResult result = runSim({"--records", big, failing, small});

    std::vector<json> records = result.eventsNamed("record");
    ASSERT_EQ(records.size(), 255u + 1u);  // none after the failed load
    // Subscripts here count printed lines, not table positions: they part after 253, where index
    // 254 (column 255) is skipped.
    const json& lastOfRow1 = records[253];
    EXPECT_EQ(lastOfRow1["index"], 253);
    EXPECT_EQ(lastOfRow1["row"], 1);
    EXPECT_EQ(lastOfRow1["col"], 254);
    const json& firstOfRow2 = records[254];
    EXPECT_EQ(firstOfRow2["index"], 255);
    EXPECT_EQ(firstOfRow2["row"], 2);
    EXPECT_EQ(firstOfRow2["col"], 1);
    EXPECT_EQ(firstOfRow2["pen_bits"], 16);
    EXPECT_EQ(firstOfRow2["Xdir"], 2);
    // The small plot starts again at index 0, and nothing of the longer plot is listed after it.
    EXPECT_EQ(records.back()["index"], 0);  // the second plot's only record
    EXPECT_EQ(records.back()["Xsteps"], 4);
    // 255 records plus the one skipped position.
    EXPECT_EQ(result.eventsNamed("load")[0]["Label9"], "256");
}

}  // namespace
}  // namespace steptrace::simtest
