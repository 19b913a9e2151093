// A filled area: closed rings and the rule that tells which points they enclose.
#pragma once

#include <vector>

#include "convert/geometry.h"

namespace steptrace::convert {

struct FillArea {
    std::vector<PolylineMm> rings;  // each closed back to its first point
    bool evenOdd = false;           // the even-odd rule, else non-zero
};

}  // namespace steptrace::convert
