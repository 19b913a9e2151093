// Reading and writing where a run starts from.
#include "session/recordplace.h"

#include <charconv>

namespace steptrace {

namespace {

// Turns "k" or "f:k" into a RecordPlace and back, with this helper reading each number. "3:12" is
// cut at the first colon into file 3 and record 12; "1:2:3" gives none, because its second part,
// "2:3", is not digits to the end.
std::optional<std::int32_t> countFromOne(std::string_view text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Overflow such as 2147483648 fails on error, "12x" on stop and "0" on value.
    if (error != std::errc() || stop != end || value < 1) return std::nullopt;
    return value;
}

}  // namespace

std::optional<RecordPlace> parseRecordPlace(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        const std::optional<std::int32_t> record = countFromOne(text);
        if (!record) return std::nullopt;
        // With fileGiven false, "7" is written back as "7" and compares unequal to "1:7".
        return RecordPlace{1, *record, false};
    }
    const std::optional<std::int32_t> file = countFromOne(text.substr(0, colon));
    const std::optional<std::int32_t> record = countFromOne(text.substr(colon + 1));
    if (!file || !record) return std::nullopt;
    return RecordPlace{*file, *record, true};
}

std::string recordPlaceText(const RecordPlace& place) {
    const std::string record = std::to_string(place.record);
    return place.fileGiven ? std::to_string(place.file) + ":" + record : record;
}

}  // namespace steptrace
