// Segment timing: each record's tick periods, timer intervals and tick corrections.
#pragma once

#include <string>

#include "plot/recordtable.h"

namespace steptrace {

// The texts segment timing shows for a record: the whole X text and the Y interval text.
struct TimingLabels {
    std::string xText;
    std::string yIntervalText;
};

// Fills `record`'s periods, interval texts and intervals from its Xsteps and Ysteps and
// gives the slower axis one more tick. Throws ConversionError when a period is so long that
// its text has "." as the tenths character.
TimingLabels computeSegmentTiming(Record& record, double speedFactor);

}  // namespace steptrace
