// Where a run starts from, as the tools' --from-record gives it: "k", or "f:k" in a job.
#include "session/recordplace.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace steptrace {
namespace {

struct PlaceCase {
    std::string text;
    std::optional<RecordPlace> place;  // worked by hand; none: refused
};

TEST(RecordPlace, ReadsARecordOrAFilesRecordAndNothingElse) {
    const std::vector<PlaceCase> cases{
        {"1", RecordPlace{1, 1, false}},
        {"17", RecordPlace{1, 17, false}},
        {"2:5", RecordPlace{2, 5, true}},
        {"1:1", RecordPlace{1, 1, true}},
        {"12:64770", RecordPlace{12, 64770, true}},
        {"0", std::nullopt},
        {"0:3", std::nullopt},
        {"3:0", std::nullopt},
        {"", std::nullopt},
        {":", std::nullopt},
        {"2:", std::nullopt},
        {":5", std::nullopt},
        {"2:5:1", std::nullopt},
        {"+2:5", std::nullopt},
        {"-1", std::nullopt},
        {"2 :5", std::nullopt},
        {"2:5 ", std::nullopt},
        {"x", std::nullopt},
        {"99999999999", std::nullopt},
        {"1:99999999999", std::nullopt},
    };
    for (const PlaceCase& c : cases) {
        EXPECT_EQ(parseRecordPlace(c.text), c.place) << '"' << c.text << '"';
    }
}

// What the continue command writes is read back as the same place.
TEST(RecordPlace, ItsTextReadsBackAsItself) {
    for (const RecordPlace place :
         {RecordPlace{1, 1, false}, RecordPlace{1, 300, false}, RecordPlace{3, 7, true}}) {
        EXPECT_EQ(parseRecordPlace(recordPlaceText(place)), place) << recordPlaceText(place);
    }
    EXPECT_EQ(recordPlaceText({2, 9, true}), "2:9");
    EXPECT_EQ(recordPlaceText({1, 9, false}), "9");
}

}  // namespace
}  // namespace steptrace
