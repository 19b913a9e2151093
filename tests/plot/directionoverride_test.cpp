// The window's direction overrides write the record at the cursor, or nothing.
#include "plot/directionoverride.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>

#include "tablesnapshot.h"

namespace steptrace {
namespace {

// Xdir and Ydir are the values expected in the record after the override, not inputs; the axis
// that is not overridden is expected to keep its preset 1.
struct OverrideCase {
    const char* name;
    bool xAxis;
    bool clockwise;
    std::int32_t Xdir;
    std::int32_t Ydir;
};

void PrintTo(const OverrideCase& c, std::ostream* os) {
    *os << c.name;
}

class DirectionOverrideTest : public testing::TestWithParam<OverrideCase> {
protected:
    void apply(const OverrideCase& c) {
        if (c.xAxis) {
            overrideXdir(*table, c.clockwise);
        } else {
            overrideYdir(*table, c.clockwise);
        }
    }
    // googletest builds a new fixture object for each case, so every case gets its own table and
    // neither a record nor the cursor carries over to the next one.
    std::unique_ptr<RecordTable> table = std::make_unique<RecordTable>();
};

TEST_P(DirectionOverrideTest, WritesTheRecordAtTheCursor) {
    const OverrideCase& c = GetParam();
    Record& record = *table->find({2, 3});
    record.Xdir = 1;  // neither value an override writes
    record.Ydir = 1;
    table->cursor = {2, 3};

    apply(c);

    EXPECT_EQ(record.Xdir, c.Xdir);
    EXPECT_EQ(record.Ydir, c.Ydir);
}

TEST_P(DirectionOverrideTest, IsDroppedBeforeAnyLoadOrRun) {
    // The cursor is left as a new table has it. The 1s go into the first record because an
    // override writes 0, 2 or 8, so one that landed there by mistake would show up in the
    // comparison.
    table->find({1, 1})->Xdir = 1;
    table->find({1, 1})->Ydir = 1;
    const auto before = allRecords(*table);
    apply(GetParam());
    EXPECT_TRUE(allRecords(*table) == before);
}

// Clockwise is 2 on X but 8 on Y, and counterclockwise is 0 on both.
INSTANTIATE_TEST_SUITE_P(Cases, DirectionOverrideTest,
                         testing::Values(OverrideCase{"XClockwise", true, true, 2, 1},
                                         OverrideCase{"XCounterClockwise", true, false, 0, 1},
                                         OverrideCase{"YClockwise", false, true, 1, 8},
                                         OverrideCase{"YCounterClockwise", false, false, 1, 0}),
                         [](const testing::TestParamInfo<OverrideCase>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace steptrace
