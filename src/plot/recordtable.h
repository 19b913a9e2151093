// The record table: one record per position of the loaded plot, and the shared cursor.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace steptrace {

// One move of the plot, with the fields already shifted into their output-byte places.
struct Record {
    std::int32_t pen_bits = 0;   // 16 pen up, 0 pen down
    std::int32_t Xdir = 0;       // 2 clockwise, 0 counter-clockwise
    std::int32_t Ydir = 0;       // 8 clockwise, 0 counter-clockwise
    std::int32_t Xsteps = 0;     // X ticks (step-line toggles) the record asks for
    std::int32_t Ysteps = 0;     // Y ticks
    double Xperiod = 0.0;        // ms between X ticks, before rounding
    double Yperiod = 0.0;        // ms between Y ticks, before rounding
    std::string Xinterval_text;  // first five characters of the formatted Xperiod
    std::string Yinterval_text;
    std::int32_t Xinterval = 0;  // whole ms between X ticks, for the X axis timer
    std::int32_t Yinterval = 0;  // whole ms between Y ticks

    bool operator==(const Record&) const = default;
};

// A place in the table, (row, col) counted from 1. Columns 1 to 254 hold records.
struct Position {
    std::int32_t row = 0;
    std::int32_t col = 0;

    static constexpr std::int32_t kRows = 255;
    static constexpr std::int32_t kCols = 255;
    static constexpr std::int32_t kRecordCols = 254;
    static constexpr std::int32_t kCapacity = kRows * kRecordCols;  // 64,770 records

    // (row - 1) * 255 + (col - 1); column 255 is skipped, so (2, 1) follows (1, 254)
    // with an index two greater.
    std::int32_t index() const { return (row - 1) * kCols + (col - 1); }
    // Moves to the next column, wrapping to the next row instead of column 255.
    void advance() {
        if (col < kCols) ++col;
        if (col >= kCols) {
            col = 1;
            ++row;
        }
    }
    // The record's number in plot order, counted from 1: (row - 1) * 254 + col.
    std::int32_t number() const { return (row - 1) * kRecordCols + col; }
    bool holdsRecord() const { return row >= 1 && row <= kRows && col >= 1 && col <= kRecordCols; }

    bool operator==(const Position&) const = default;
};

class RecordTable {
public:
    RecordTable();
    // Every record and the cursor, copied: the twin run works on a copy of the loaded plot.
    RecordTable(const RecordTable& other);
    RecordTable& operator=(const RecordTable& other);

    // The record at `position`, or nullptr when the position designates no record.
    Record* find(Position position);
    const Record* find(Position position) const;
    Record* atCursor() { return find(cursor); }
    // Exchanges every record with `other`'s at once (cursor and end_position stay): a load
    // staged in a table of its own is swapped in without copying.
    void swapRecords(RecordTable& other) noexcept { records_.swap(other.records_); }

    Position cursor;                // (0, 0) at start: designates no record
    std::int32_t end_position = 0;  // index of the first position the last load did not fill

private:
    std::unique_ptr<Record[]> records_;  // kRows * kCols, allocated once
};

}  // namespace steptrace
