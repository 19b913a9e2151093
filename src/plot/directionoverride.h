// The window's direction overrides: one direction field of the record at the cursor.
#pragma once

#include "plot/recordtable.h"

namespace steptrace {

// "X cw" sets Xdir 2, "X ccw" Xdir 0. Dropped when the cursor designates no record.
void overrideXdir(RecordTable& table, bool clockwise);

// "Y cw" sets Ydir 8, "Y ccw" Ydir 0. Dropped when the cursor designates no record.
void overrideYdir(RecordTable& table, bool clockwise);

}  // namespace steptrace
