// Dashed strokes: the polylines cut into the dashes that the pen draws, lifted between them.
#pragma once

#include <vector>

#include "convert/svg/svgpath.h"

namespace steptrace::convert::svg {

// `polylines` cut by the dash pattern `dashes` (lengths, alternately drawn and skipped, already
// repeated to an even count, their sum positive), starting `offset` into the pattern; each
// subpath starts the pattern anew. Every cut spends one of `budget`'s points (see flattened).
std::vector<Polyline> dashed(const std::vector<Polyline>& polylines,
                             const std::vector<double>& dashes, double offset, std::size_t& budget);

}  // namespace steptrace::convert::svg
