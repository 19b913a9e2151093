// The record table's storage.
#include "plot/recordtable.h"

namespace steptrace {

RecordTable::RecordTable()
    : records_(std::make_unique<Record[]>(Position::kRows * Position::kCols)) {}

Record* RecordTable::find(Position position) {
    return position.holdsRecord() ? &records_[position.index()] : nullptr;
}

const Record* RecordTable::find(Position position) const {
    return position.holdsRecord() ? &records_[position.index()] : nullptr;
}

}  // namespace steptrace
