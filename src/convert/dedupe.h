// Drawing once what a drawing draws twice.
#pragma once

#include "convert/geometry.h"

namespace steptrace::convert {

// The drawing with each segment drawn once: a segment already drawn (either way round, by an
// earlier path or earlier in the same one) is left out and the path cut there; a dot on a
// spot already dotted likewise. Points match when they agree to a thousandth of a millimetre.
DrawingMm withoutRepeats(DrawingMm drawing);

}  // namespace steptrace::convert
