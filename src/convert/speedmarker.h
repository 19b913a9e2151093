// The line a converted plot file opens with: the speed its timing was planned for.
//
// A plot's moves are timed for one speed setting; loaded at another, their diagonal periods
// change and the drawing is distorted. The converter writes the speed into the file as text
// before the first record, which the loader skips. As a "P" or "p" anywhere starts a record,
// the line holds neither letter: "# rate 1.2".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace steptrace::convert {

// "# rate <speed factor>" and CR LF.
std::string speedMarker(double speedFactor);

// The speed factor named by the marker at the start of `plotText`; none when the text opens
// with anything else or the number does not read.
std::optional<double> markedSpeed(std::string_view plotText);

}  // namespace steptrace::convert
