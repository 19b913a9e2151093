// The lines a plot draws, as the twin runs it: pen-down pieces in steps from the start.
#pragma once

#include <string_view>
#include <vector>

#include "plotter/pathrecorder.h"

namespace steptrace::bench {

struct PlottedPiece {
    PathVertex from, to;  // a dot has from == to
};

// Runs `plotText` on the twin at `speedFactor` and keeps the pieces drawn with the pen down.
std::vector<PlottedPiece> plottedPieces(std::string_view plotText, double speedFactor);

}  // namespace steptrace::bench
