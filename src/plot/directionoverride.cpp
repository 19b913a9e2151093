// Writing the direction overrides into the record at the cursor.
#include "plot/directionoverride.h"

namespace steptrace {

void overrideXdir(RecordTable& table, bool clockwise) {
    if (Record* record = table.atCursor()) {
        record->Xdir = clockwise ? 2 : 0;
    }
}

void overrideYdir(RecordTable& table, bool clockwise) {
    if (Record* record = table.atCursor()) {
        record->Ydir = clockwise ? 8 : 0;
    }
}

}  // namespace steptrace
