// Test helper: every record of a table, to show that an operation changed none of them.
#pragma once

#include <vector>

#include "plot/recordtable.h"

namespace steptrace {

inline std::vector<Record> allRecords(const RecordTable& table) {
    std::vector<Record> records;
    records.reserve(Position::kCapacity);
    for (Position position{1, 1}; position.holdsRecord(); position.advance()) {
        records.push_back(*table.find(position));
    }
    return records;
}

}  // namespace steptrace
