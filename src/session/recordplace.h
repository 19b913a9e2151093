// Where a run starts from: a record of a plot file, or a record of one of a job's files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace steptrace {

struct RecordPlace {
    std::int32_t file = 1;    // the job's file, counted from 1; 1 for a lone plot file
    std::int32_t record = 1;  // the record of that file, counted from 1
    bool fileGiven = false;   // written as "f:k", not as "k"

    bool operator==(const RecordPlace&) const = default;
};

// "k" or "f:k", each a whole number from 1 without sign or blanks; none for anything else.
std::optional<RecordPlace> parseRecordPlace(std::string_view text);

// The text that parseRecordPlace reads back: "f:k" when the file was given, else "k".
std::string recordPlaceText(const RecordPlace& place);

}  // namespace steptrace
