// Drawing every path several times, for a pen that needs more than one pass.
#pragma once

#include "convert/geometry.h"

namespace steptrace::convert {

// Each path drawn `passes` times without lifting the pen: a closed path goes round again, an
// open one back and forth (so that it ends at its start after an even number of passes).
// A dot stays one dot.
DrawingMm multipassed(DrawingMm drawing, int passes);

}  // namespace steptrace::convert
