// Whether plotted lines match a rendered image: every edge the image paints has a line near
// it, and no line runs where the image paints nothing.
//
// A pen plotter draws the outline of a fill and the centreline of a stroke, so the lines are
// compared with the edges of the painted regions (where the colour or the coverage changes).
// A line is allowed to stand half a stroke's width away from the edges it accounts for: the
// width is read off the image, as the distance from the line to the nearest edge.
#pragma once

#include <QImage>
#include <vector>

#include "plottedlines.h"

namespace steptrace::bench {

struct Agreement {
    long edgePixels = 0;     // pixels on an edge of the render
    long missedPixels = 0;   // edge pixels with no plotted line near
    long plottedPixels = 0;  // pixels the plotted lines cover
    long strayPixels = 0;    // plotted pixels with nothing painted near, or off the image
    bool agrees = false;

    double missedFraction() const { return edgePixels ? double(missedPixels) / edgePixels : 0; }
    double strayFraction() const { return plottedPixels ? double(strayPixels) / plottedPixels : 0; }
};

// Compares `pieces` (one step per pixel, Y up from the image's lower-left corner) with
// `render`; a line counts as near within `tolerance_px`.
Agreement compare(const QImage& render, const std::vector<PlottedPiece>& pieces,
                  double tolerance_px);

}  // namespace steptrace::bench
