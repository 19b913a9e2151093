// The converter's pipeline over a drawing already read: fit, order, round to steps, plan,
// write, check on the twin.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "convert/fillstyle.h"
#include "convert/geometry.h"
#include "convert/layout.h"
#include "convert/orientation.h"
#include "convert/pathorder.h"
#include "convert/progress.h"

namespace steptrace::convert {

// Where the head's start lies on the drawing: the page's lower-left corner, or that of the
// drawn extent.
enum class PlotOrigin { Page, Drawing };

// How an SVG drawing's text is plotted: the outlines of its font's glyphs, or a single-stroke
// font's lines.
enum class TextStyle { Outline, SingleStroke };

struct ConvertOptions {
    double steps_per_mm = 10.0;
    Orientation orientation;  // turned and mirrored in place before the fit
    // Scale the drawn extent to fit W x H, its lower-left corner at the start.
    std::optional<std::array<double, 2>> fit_mm;
    PlotOrigin origin = PlotOrigin::Page;
    // The paper, its lower-left corner at the start: the drawn extent is laid out on it (within
    // the margin, as `align` says; scaled by --fit first, when given).
    std::optional<std::array<double, 2>> page_mm;
    double margin_mm = 0.0;      // of the page, or else of the --fit box
    std::optional<Align> align;  // centred on a page, in the lower-left corner of a fit box
    double tolerance_mm = 0.1;   // how far a flattened curve may stray
    PathOrder order = PathOrder::Shortest;
    // Clean-up before the order; each is off at its default.
    bool dedupe = false;               // a segment drawn twice is drawn once
    double merge_mm = 0.0;             // paths whose ends lie this close are joined
    double simplify_mm = 0.0;          // vertices within this of the simpler line are dropped
    double minLength_mm = 0.0;         // paths shorter than this are dropped, dots kept
    bool dropDots = false;             // dots are dropped too
    int passes = 1;                    // every path drawn this many times
    bool reloop = false;               // closed paths start where the travel reaches them
    double speedFactor = 1.0;          // the speed the plot is made for; 1.0 is normal
    std::optional<std::string> layer;  // convert this layer only
    ConvertProgress progress;          // told how far the work has come; false cancels
    TextStyle text = TextStyle::Outline;
    FillStyle fill;        // how an SVG drawing's filled areas are plotted
    bool occlude = false;  // a later fill hides what it covers of what was drawn before it
    // A drawing too large for one record table is cut into parts between its paths, each a
    // plot file of its own run one after another; without, it is refused.
    bool parts = false;
};

struct ConvertFigures {
    std::int64_t records = 0;               // of all the parts
    std::vector<std::int64_t> partRecords;  // of each part, when the drawing has parts
    std::int64_t paths = 0;
    std::array<double, 2> size_mm{};  // the drawn extent
    std::array<std::int32_t, 2> size_steps{};
    double penDown_mm = 0.0;  // the drawing's length
    double penUp_mm = 0.0;    // travel between paths, from the start and back
    double clipped_mm = 0.0;  // lines cut off at the page's edge
    // How far an HPGL drawing was moved right and up, off its own origin, to keep the plot
    // ahead of its start.
    std::array<double, 2> moved_mm{};
    std::int64_t run_ms = 0;  // the twin's run time at the chosen speed
    std::int32_t maxVertexError_steps = 0;
};

struct ConvertedPlot {
    std::string plotText;            // the plot; empty when the drawing comes in parts
    std::vector<std::string> parts;  // each part's plot, in the order they run; or none
    ConvertFigures figures;
    std::vector<std::string> ignored;  // what the reader read and left out, for --verbose
};

// `drawing` turned and mirrored in place (its lower-left corner kept), then scaled and moved as
// `options` ask: scaled into the --fit box (less its margins, unless a page is given), and
// aligned on the page or in that box within the margins; or with the drawn extent's lower-left
// corner at the start; or as it is.
DrawingMm placed(DrawingMm drawing, const ConvertOptions& options);

// The clean-up steps `options` ask for, in their order: dedupe, merge, simplify, short paths,
// passes.
DrawingMm cleanedUp(DrawingMm drawing, const ConvertOptions& options);

// `drawing` placed, cleaned up, ordered (and relooped) as `options` ask: the paths as they
// are plotted. Throws ConvertError for a drawing beyond a plot's reach.
DrawingMm prepared(DrawingMm drawing, const ConvertOptions& options);

// Converts `drawing` (mm, from the head's start, Y up), prepared first. `source`
// names the drawing in messages. Throws ConvertError when there is nothing to draw, too many
// records for one table (unless `options.parts`: then it comes in parts, all checked on the
// twin as one run), or a line left of or below the start (a plot never goes there),
// ConvertInternalError when the twin contradicts the plan, and ConvertCancelled when
// `options.progress` answers false.
ConvertedPlot convertDrawingMm(DrawingMm drawing, const ConvertOptions& options,
                               const std::string& source);

}  // namespace steptrace::convert
