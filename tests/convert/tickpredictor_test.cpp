// The predictor against hand-worked records and against the twin on random record chains.
#include "convert/tickpredictor.h"

#include <gtest/gtest.h>

#include <random>

#include "convert/plotwriter.h"
#include "twinprobe.h"

namespace steptrace::test {
namespace {

using convert::PlotRecord;
using convert::RecordOutcome;
using convert::TickPredictor;
using convert::TickState;

// "PU+3,+0;": a single-axis move gets an extra tick, so X ticks at 10, 20, 30 and 40 ms;
// from the run's raised phase the 1st and 3rd ticks are rising edges: 2 steps.
TEST(TickPredictorTest, SingleAxisMoveMakesItsExtraTick) {
    const RecordOutcome outcome =
        TickPredictor(1.0).predict(TickState{}, PlotRecord{false, 3, 0, 1, 1});
    EXPECT_EQ(outcome.after.head, (convert::StepPoint{2, 0}));
    EXPECT_EQ(outcome.after.now_ms, 40);
    EXPECT_EQ(outcome.xTicksMade, 4);
    EXPECT_EQ(outcome.after.x.phase, 1);
    EXPECT_FALSE(outcome.after.x.waiting);
    EXPECT_FALSE(outcome.nearTie);
}

// Segment timing writes a period with one decimal in seven characters and reads the tenths
// from the seventh: 1 against 9999 ticks at f 1.8 is sqrt(9999² + 1) x 18 = 179,982.0 ms, whose
// seventh character is ".", and the loader refuses it; 5 against 9999 is 35,996.4 ms. At f 1.0
// the first is 99,990.0 ms, still five digits.
TEST(TickPredictorTest, KnowsWhichCountsTheLoaderRefuses) {
    EXPECT_FALSE(TickPredictor(1.8).loadable(1, 9999));
    EXPECT_FALSE(TickPredictor(1.8).loadable(9999, 1));
    EXPECT_TRUE(TickPredictor(1.8).loadable(5, 9999));
    EXPECT_TRUE(TickPredictor(1.0).loadable(1, 9999));
    EXPECT_TRUE(TickPredictor(1.8).loadable(0, 9999));
}

// "PD+4,+4;" at f 1.0: both periods 14.1 -> 14 ms, no extra tick. Both axes are due at 14, 28,
// 42 and 56 ms; at 56 X runs first and ends the record, so Y makes 3 ticks (2 steps) and keeps
// its wait ending at 56: a tie at the end.
TEST(TickPredictorTest, DiagonalTieAtTheEndIsSeen) {
    const RecordOutcome outcome =
        TickPredictor(1.0).predict(TickState{}, PlotRecord{true, 4, 4, 1, -1});
    EXPECT_EQ(outcome.after.now_ms, 56);
    EXPECT_EQ(outcome.xTicksMade, 4);
    EXPECT_EQ(outcome.yTicksMade, 3);
    EXPECT_EQ(outcome.after.head, (convert::StepPoint{2, -2}));
    EXPECT_EQ(outcome.after.y.phase, 0);
    EXPECT_TRUE(outcome.after.y.waiting);
    EXPECT_EQ(outcome.after.y.waitEnd_ms, 56);
    EXPECT_TRUE(outcome.nearTie);
}

// Random chains of records, predicted one by one, against the twin: every record's end time
// and the head after it. The chains mix diagonal and single-axis records, reversals and
// long single-axis pauses, so halted waits carry over several records.
TEST(TickPredictorTest, FollowsTheTwinOnRandomRecords) {
    for (const double speed : {1.0, 0.6, 1.2, 1.8}) {
        std::mt19937 random(20261216);
        for (int chain = 0; chain < 8; ++chain) {
            const TickPredictor predictor(speed);
            std::vector<PlotRecord> records;
            std::vector<TickState> predicted;
            TickState state;
            for (int i = 0; i < 200; ++i) {
                std::uniform_int_distribution<int> count(0, random() % 3 == 0 ? 3 : 40);
                PlotRecord record{random() % 2 == 0, count(random), count(random),
                                  random() % 2 == 0 ? 1 : -1, random() % 2 == 0 ? 1 : -1};
                if (record.xTicks == 0 && record.yTicks == 0) record.xTicks = 1;
                state = predictor.predict(state, record).after;
                records.push_back(record);
                predicted.push_back(state);
            }
            const TwinRun run = runOnTwin(convert::writePlot(records), speed);
            ASSERT_EQ(run.records.size(), records.size());
            std::size_t vertex = 0;
            for (std::size_t i = 0; i < records.size(); ++i) {
                ASSERT_EQ(run.records[i].endMs, predicted[i].now_ms)
                    << "speed " << speed << " chain " << chain << " record " << i;
                // Records that end in the millisecond they start share their end time with
                // the one before; the head is then read after the last of them.
                if (i + 1 < records.size() && run.records[i + 1].endMs == run.records[i].endMs) {
                    continue;
                }
                while (vertex + 1 < run.path.size() &&
                       run.path[vertex + 1].timeMs <= run.records[i].endMs) {
                    ++vertex;
                }
                ASSERT_EQ(run.path[vertex].x - kRoomyPlotter.startX, predicted[i].head.x)
                    << "speed " << speed << " chain " << chain << " record " << i;
                ASSERT_EQ(run.path[vertex].y - kRoomyPlotter.startY, predicted[i].head.y)
                    << "speed " << speed << " chain " << chain << " record " << i;
            }
        }
    }
}

}  // namespace
}  // namespace steptrace::test
