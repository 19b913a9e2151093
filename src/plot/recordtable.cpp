// The record table's storage.
#include "plot/recordtable.h"

#include <algorithm>

namespace steptrace {

RecordTable::RecordTable()
    : records_(std::make_unique<Record[]>(Position::kRows * Position::kCols)) {}

// Delegating to the default constructor gives this table its own full-size array before the
// assignment copies into it.
RecordTable::RecordTable(const RecordTable& other) : RecordTable() {
    *this = other;
}

RecordTable& RecordTable::operator=(const RecordTable& other) {
    if (this != &other) {
        std::copy_n(other.records_.get(), Position::kRows * Position::kCols, records_.get());
        cursor = other.cursor;
        end_position = other.end_position;
    }
    return *this;
}

Record* RecordTable::find(Position position) {
    // The range check must come before the indexing: the starting cursor (0, 0) would give index
    // -256, while (2, 1) gives 255.
    return position.holdsRecord() ? &records_[position.index()] : nullptr;
}

const Record* RecordTable::find(Position position) const {
    return position.holdsRecord() ? &records_[position.index()] : nullptr;
}

}  // namespace steptrace
