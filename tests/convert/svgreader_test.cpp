// The SVG reader against coordinates worked out by hand: one small drawing per feature, on a
// 100 mm page whose user unit is a millimetre (Y turned up: a user y of 10 is 90 mm).
#include "convert/svg/svgreader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "convert/converterror.h"

namespace steptrace::test {
namespace {

using Segment = std::pair<std::pair<long, long>, std::pair<long, long>>;

// Each plotted segment, its ends rounded to a micrometre and put in order, so that drawings
// compare whatever way round and from whichever vertex a line was cut.
std::vector<Segment> segmentsOf(const std::vector<std::vector<std::pair<double, double>>>& paths) {
    // Segments form only within one path, so the gaps between paths leave no trace and the
    // grouping of segments into paths is not compared. The clipped outline below is expected as
    // two paths that meet at (20, 80), and one path of three points would match it just as well.
    std::vector<Segment> segments;
    // Whole numbers let the two sides be compared exactly although one comes out of a chain of
    // floating-point transforms. 90 - sqrt(2) is 88.585786... mm and becomes 88586, whatever the
    // last bits of the sum were. Two values on either side of half a micrometre still round apart,
    // so an expected coordinate should keep clear of such a tie.
    const auto micrometres = [](std::pair<double, double> p) {
        return std::pair<long, long>{std::lround(p.first * 1000), std::lround(p.second * 1000)};
    };
    for (const auto& path : paths) {
        // Starting at 1 keeps path[i - 1] in range and makes a path of no points or one point
        // yield nothing.
        for (std::size_t i = 1; i < path.size(); ++i) {
            std::pair<long, long> a = micrometres(path[i - 1]), b = micrometres(path[i]);
            // Compared after rounding, so a repeated vertex, or a step that rounds away, needs no
            // entry in the expected paths.
            if (a == b) continue;
            // Pairs order by x and then by y, so an upright line from (30, 90) to (30, 86) is
            // stored lower end first, as is the same line drawn upwards.
            if (b < a) std::swap(a, b);
            segments.emplace_back(a, b);
        }
    }
    // Sorting makes the order of drawing irrelevant, but duplicates stay: a line drawn twice does
    // not equal the same line expected once, which is how a use that draws too often shows up.
    std::sort(segments.begin(), segments.end());
    // A straight line cut at a point between its ends is the same line: join collinear
    // neighbours that meet.
    return segments;
}

// Brings a drawing into the plain pairs the expected paths are written in, so that both sides pass
// through the same rounding, ordering and sorting. Only the geometry is carried over; layer names
// are checked by their own test.
std::vector<Segment> segmentsOf(const convert::DrawingMm& drawing) {
    std::vector<std::vector<std::pair<double, double>>> paths;
    for (const convert::PolylineMm& polyline : drawing.paths) {
        // A new path is opened for each polyline before its points are added; run together, the
        // end of one and the start of the next would count as a drawn segment.
        paths.emplace_back();
        for (const convert::PointMm& p : polyline) paths.back().emplace_back(p.x_mm, p.y_mm);
    }
    return segmentsOf(paths);
}

// Wraps a fragment in a root element and reads it from memory. The page text goes into the root's
// tag as it stands, so a caller can add further attributes, as the systemLanguage cases do. It
// replaces the default instead of adding to it, because XML allows an attribute only once per
// element. A ConvertError from the reader passes through to the caller.
convert::DrawingMm read(const std::string& body, const std::string& page =
                                                     "width='100mm' height='100mm' "
                                                     "viewBox='0 0 100 100'") {
    // The root declares only the SVG namespace, as the default one. A body that uses another
    // prefix, such as xlink or inkscape, has to declare it itself.
    return convert::readSvgText(
        "<svg xmlns='http://www.w3.org/2000/svg' " + page + ">\n" + body + "\n</svg>", "test.svg",
        convert::ConvertOptions{});
}

// One row of the feature table. The body becomes the content of the root element, and the name
// serves only to identify the row in a failure message.
struct Case {
    const char* name;
    std::string page;  // the root's attributes
    std::string body;
    // On a page of one millimetre per unit, a user point (x, y) is written here as (x, 100 - y).
    // With a 200 x 100 viewBox on the 100 mm page the default fit has factor 0.5: the content is
    // 50 mm high and centred with 25 mm spare above and below, so (0, 0) lands at (0, 75) and
    // (200, 100) at (100, 25). An empty list means that nothing may be drawn.
    std::vector<std::vector<std::pair<double, double>>> expected;  // mm, Y up
};

// The same attributes read() takes by default, named here because each row states its page and
// some append a condition to it.
const std::string kPage = "width='100mm' height='100mm' viewBox='0 0 100 100'";
// 254 mm with no viewBox: a user unit is a CSS pixel, 25.4 / 96 mm.
const std::string kPixelPage = "width='254mm' height='254mm'";

// Nested viewports multiply their scales. In the first row 10 units span 40 mm, 4 mm each, from
// (50, 50): the rectangle's corner at 1 lands at 54 across and 54 down, which is 46 up, and the
// line to x = 20 would reach 130 but is cut at the viewport's edge, 90. Where a use gives an svg
// only a width of 40, the svg keeps its height of 20: the level line runs from 10 to 50 and the
// upright one from 90 to 70.
std::vector<Case> cases() {
    // Dashes start inside the pattern when there is an offset: 2% of the 100 mm page is 2, so the
    // pattern is 2 on, 1 off, and an offset of 1 leaves 1 mm of the first dash, then a gap to 2
    // and a dash to 4. A marker scales with the stroke unless it says otherwise: its 2 units at
    // stroke width 2 become 4 mm, pointing down to 86 at the end of the line and, reversed, up to
    // 94 at its start.
    return {
        {"NestedViewportScalesAndClips",
         kPage,
         "<svg x='50' y='50' width='40' height='40' viewBox='0 0 10 10'>"
         "<rect x='1' y='1' width='2' height='2' fill='none' stroke='black'/>"
         "<line x1='5' y1='5' x2='20' y2='5' stroke='black'/></svg>",
         {{{54, 46}, {62, 46}, {62, 38}, {54, 38}, {54, 46}}, {{70, 30}, {90, 30}}}},
        {"MeetCentresTheViewBox",
         "width='100mm' height='100mm' viewBox='0 0 200 100'",
         "<line x2='200' y2='100' stroke='black'/>",
         {{{0, 75}, {100, 25}}}},
        {"SliceAtMinFillsAndCuts",
         "width='100mm' height='100mm' viewBox='0 0 200 100' "
         "preserveAspectRatio='xMinYMin slice'",
         "<line x1='10' y1='10' x2='90' y2='90' stroke='black'/>"
         "<line x1='150' y1='10' x2='190' y2='10' stroke='black'/>",
         {{{10, 90}, {90, 10}}}},
        {"NoneStretches",
         "width='100mm' height='100mm' viewBox='0 0 200 100' preserveAspectRatio='none'",
         "<line x2='200' y2='100' stroke='black'/>",
         {{{0, 100}, {100, 0}}}},
        {"SymbolDrawnWhereUsed",
         kPage,
         "<symbol id='s' viewBox='0 0 10 10'><path d='M0 0 L10 10' stroke='black'/></symbol>"
         "<use href='#s' x='20' y='30' width='20' height='20'/>",
         {{{20, 70}, {40, 50}}}},
        {"UseMovesItsElement",
         kPage,
         "<defs><path id='p' d='M0 0 H10'/></defs>"
         "<use xlink:href='#p' x='5' y='5' stroke='black' "
         "xmlns:xlink='http://www.w3.org/1999/xlink'/>",
         {{{5, 95}, {15, 95}}}},
        {"SwitchTakesTheFirstMatch",
         kPage,
         "<switch><line systemLanguage='fr' x2='10' stroke='black'/>"
         "<line systemLanguage='de, en-US' y1='20' x2='10' y2='20' stroke='black'/>"
         "<line y1='40' x2='10' y2='40' stroke='black'/></switch>",
         {{{0, 80}, {10, 80}}}},
        {"ClipCutsAnOpenLine",
         kPage,
         "<clipPath id='c'><rect x='10' y='10' width='20' height='20'/></clipPath>"
         "<line x1='0' y1='20' x2='50' y2='20' stroke='black' clip-path=\"url('#c')\"/>",
         {{{10, 80}, {30, 80}}}},
        {"ClipCutsAClosedOutline",
         kPage,
         "<clipPath id='c'><rect x='10' y='10' width='20' height='20'/></clipPath>"
         "<rect width='20' height='20' fill='none' stroke='black' clip-path='url(#c)'/>",
         {{{20, 90}, {20, 80}}, {{20, 80}, {10, 80}}}},
        {"ClippedFillShowsItsEdgeWithinTheClip",
         kPage,
         "<clipPath id='c'><rect x='10' y='10' width='20' height='20'/></clipPath>"
         "<rect width='20' height='20' fill='black' clip-path='url(#c)'/>",
         {{{10, 90}, {20, 90}, {20, 80}, {10, 80}, {10, 90}}}},
        {"ClipInObjectUnits",
         kPage,
         "<clipPath id='c' clipPathUnits='objectBoundingBox'>"
         "<rect width='0.5' height='1'/></clipPath>"
         "<polyline points='10 10 30 10 30 20' stroke='black' fill='none' "
         "clip-path='url(#c)'/>",
         {{{10, 90}, {20, 90}}}},
        {"DashesLiftThePen",
         kPage,
         "<line y1='10' x2='10' y2='10' stroke='black' stroke-dasharray='2 1'/>",
         {{{0, 90}, {2, 90}}, {{3, 90}, {5, 90}}, {{6, 90}, {8, 90}}, {{9, 90}, {10, 90}}}},
        {"OddDashCountRepeats",
         kPage,
         "<line y1='10' x2='10' y2='10' stroke='black' stroke-dasharray='3'/>",
         {{{0, 90}, {3, 90}}, {{6, 90}, {9, 90}}}},
        {"DashOffsetAndPercent",
         kPage,
         "<line y1='10' x2='10' y2='10' stroke='black' stroke-dasharray='2%, 1' "
         "stroke-dashoffset='1'/>",
         {{{0, 90}, {1, 90}}, {{2, 90}, {4, 90}}, {{5, 90}, {7, 90}}, {{8, 90}, {10, 90}}}},
        {"AllZeroDashesAreSolid",
         kPage,
         "<line y1='10' x2='10' y2='10' stroke='black' stroke-dasharray='0 0'/>",
         {{{0, 90}, {10, 90}}}},
        {"MarkerAtTheStartAlongThePath",
         kPage,
         "<marker id='m' orient='auto' markerUnits='userSpaceOnUse' overflow='visible'>"
         "<path d='M0 0 L0 2' stroke='black'/></marker>"
         "<path d='M10 10 L30 10' stroke='black' marker-start='url(#m)'/>",
         {{{10, 90}, {30, 90}}, {{10, 90}, {10, 88}}}},
        {"MarkerReversedAtTheStartScaledByTheStroke",
         kPage,
         "<marker id='m' orient='auto-start-reverse' refX='1' markerWidth='4' markerHeight='4'>"
         "<path d='M1 0 L1 2' stroke='black'/></marker>"
         "<path d='M10 10 L30 10' stroke='black' stroke-width='2' marker-start='url(#m)' "
         "marker-end='url(#m)'/>",
         {{{10, 90}, {30, 90}}, {{10, 90}, {10, 94}}, {{30, 90}, {30, 86}}}},
        {"MidMarkersBisectCorners",
         kPage,
         "<marker id='m' orient='auto' markerUnits='userSpaceOnUse' overflow='visible'>"
         "<path d='M0 0 L2 0' stroke='black'/></marker>"
         "<polyline points='10 10 20 10 20 20' fill='none' stroke='black' "
         "marker-mid='url(#m)'/>",
         {{{10, 90}, {20, 90}, {20, 80}}, {{20, 90}, {20 + std::sqrt(2.0), 90 - std::sqrt(2.0)}}}},
        {"InvisibleThingsAreSkipped",
         kPage,
         "<style>.gone { visibility: hidden }</style>"
         "<line class='gone' x2='10' stroke='black'/>"
         "<line x2='10' y1='1' y2='1' stroke='black' opacity='0'/>"
         "<rect width='5' height='5' fill='transparent'/>"
         "<rect width='5' height='5' fill='none'/>"
         "<rect width='5' height='5' fill='none' stroke='black' stroke-opacity='0'/>"
         "<rect width='5' height='5' fill='rgba(0,0,0,0)'/>"
         "<rect width='5' height='5' style='display:none'/>"
         "<line x2='10' y1='2' y2='2' stroke='black' stroke-width='0'/>"
         "<g visibility='hidden'><line x2='10' y1='3' y2='3' stroke='black'/>"
         "<line x2='10' y1='4' y2='4' stroke='black' visibility='visible'/></g>",
         {{{0, 96}, {10, 96}}}},
        {"FilledOpenSubpathIsClosed",
         kPage,
         "<path d='M0 0 H10 V10'/>",
         {{{0, 100}, {10, 100}, {10, 90}, {0, 100}}}},
        {"UnitsAtCssPixels",
         kPixelPage,
         "<g stroke='black' font-size='10mm'><line x2='10mm'/><line y1='10' x2='1cm' y2='10'/>"
         "<line y1='20' x2='72pt' y2='20'/><line y1='30' x2='6pc' y2='30'/>"
         "<line y1='40' x2='1in' y2='40'/><line y1='50' x2='50%' y2='50'/>"
         "<line y1='60' x2='2em' y2='60'/><line y1='70' x2='2ex' y2='70'/></g>",
         {{{0, 254}, {10, 254}},
          {{0, 254 - 10 * 25.4 / 96}, {10, 254 - 10 * 25.4 / 96}},
          {{0, 254 - 20 * 25.4 / 96}, {25.4, 254 - 20 * 25.4 / 96}},
          {{0, 254 - 30 * 25.4 / 96}, {25.4, 254 - 30 * 25.4 / 96}},
          {{0, 254 - 40 * 25.4 / 96}, {25.4, 254 - 40 * 25.4 / 96}},
          {{0, 254 - 50 * 25.4 / 96}, {127, 254 - 50 * 25.4 / 96}},
          {{0, 254 - 60 * 25.4 / 96}, {20, 254 - 60 * 25.4 / 96}},
          {{0, 254 - 70 * 25.4 / 96}, {10, 254 - 70 * 25.4 / 96}}}},
        {"RectCornersClampAndAuto",
         kPage,
         "<rect x='10' y='10' width='20' height='4' rx='1' ry='0' stroke='black' fill='none'/>"
         "<rect x='10' y='20' width='0' height='4' stroke='black'/>"
         "<circle r='-1' stroke='black'/>",
         {{{10, 90}, {30, 90}, {30, 86}, {10, 86}, {10, 90}}}},
        // A use whose drawing comes back to it draws nothing at all; the rest draws once.
        {"UseOfItsOwnGroupDrawsNothing",
         kPage,
         "<g id='a'><use href='#a' x='10'/><use href='#a' x='10'/>"
         "<line y1='10' x2='5' y2='10' stroke='black'/></g>",
         {{{0, 90}, {5, 90}}}},
        {"UsesOfEachOtherDrawNothing",
         kPage,
         "<use id='u1' href='#u2'/><use id='u2' href='#u1'/><use href='#u1'/>"
         "<line y1='10' x2='5' y2='10' stroke='black'/>",
         {{{0, 90}, {5, 90}}}},
        {"CycleThroughAGroupAndAnotherUseDrawsNothing",
         kPage,
         "<g id='g'><use id='u1' href='#u2'/><line y1='5' x2='5' y2='5' stroke='black'/></g>"
         "<use id='u2' href='#g' y='10'/><use href='#g' y='20'/>",
         {{{0, 95}, {5, 95}}, {{0, 75}, {5, 75}}}},
        {"UseBesideACycleStillDraws",
         kPage,
         "<defs><line id='l' x2='5' stroke='black'/><g id='g'><use href='#l' y='10'/>"
         "<use id='self' href='#self'/></g></defs><use href='#g'/><use href='#g' x='10'/>",
         {{{0, 90}, {5, 90}}, {{10, 90}, {15, 90}}}},
        // A symbol is a viewport like an svg: what it draws beyond it is cut off unless its
        // overflow is visible.
        {"SymbolIsClippedToItsViewport",
         kPage,
         "<symbol id='s'><line x1='-5' y1='5' x2='15' y2='5' stroke='black'/></symbol>"
         "<symbol id='v' overflow='visible'><line x1='-5' y1='5' x2='15' y2='5' "
         "stroke='black'/></symbol>"
         "<use href='#s' x='20' y='20' width='10' height='10'/>"
         "<use href='#v' x='20' y='40' width='10' height='10'/>",
         {{{20, 75}, {30, 75}}, {{15, 55}, {35, 55}}}},
        // The width and height of a use of an svg replace the svg's own; where the use gives
        // one, the svg's other stands.
        {"UseSizeReplacesTheSvgsSize",
         kPage,
         "<defs><svg id='s' x='10' y='10' width='20' height='20'>"
         "<line x1='-50' y1='5' x2='50' y2='5' stroke='black'/>"
         "<line x1='2' y1='-50' x2='2' y2='50' stroke='black'/></svg></defs>"
         "<use href='#s' width='40'/>"
         "<use href='#s' y='50' width='5' height='30'/>",
         {{{10, 85}, {50, 85}}, {{12, 90}, {12, 70}}, {{10, 35}, {15, 35}}, {{12, 40}, {12, 10}}}},
        // The root's conditions hold for the whole document.
        {"RootForAnotherLanguageDrawsNothing",
         kPage + " systemLanguage='ru-RU'",
         "<line y1='5' x2='10' y2='5' stroke='black'/>",
         {}},
        {"RootForEnglishDraws",
         kPage + " systemLanguage='de, en'",
         "<line y1='5' x2='10' y2='5' stroke='black'/>",
         {{{0, 95}, {10, 95}}}},
        // A switch passes over elements it cannot hold (unknown or foreign ones).
        {"SwitchPassesOverUnknownElements",
         kPage,
         "<switch><unknown/><foreign xmlns='urn:x'/><line y1='5' x2='10' y2='5' stroke='black'/>"
         "<line y1='10' x2='10' y2='10' stroke='black'/></switch>",
         {{{0, 95}, {10, 95}}}},
        // A geometry property's "inherit" takes the parent's value: a nested svg's x and y,
        // but not a group's, which are no properties there.
        {"InheritedGeometryIsTheParentsProperty",
         kPage,
         "<g x='20' y='2' transform='translate(5 5)'><rect x='inherit' y='inherit' width='10' "
         "height='5' stroke='black' fill='none'/></g>"
         "<svg x='20' y='10' width='50' height='50'><rect x='inherit' y='inherit' width='10' "
         "height='5' stroke='black' fill='none'/></svg>",
         {{{5, 95}, {15, 95}, {15, 90}, {5, 90}, {5, 95}},
          {{40, 80}, {50, 80}, {50, 75}, {40, 75}, {40, 80}}}},
        {"PathDataDrawnUpToItsError",
         kPage,
         "<path d='M10 10 L20 10 L20 x20 L10 20' stroke='black' fill='none'/>",
         {{{10, 90}, {20, 90}}}},
    };
}

// Runs the whole table in one test with checks that do not abort, so a single run reports each row
// that differs.
TEST(SvgReaderTest, EachFeatureDrawsWhatWasWorkedOutByHand) {
    for (const Case& c : cases()) {
        // The try stands inside the loop so that a row the reader refuses is reported under its
        // name and the rows after it still run.
        try {
            const convert::DrawingMm drawing = read(c.body, c.page);
            // The argument's type picks the overload: the drawing is first turned into pairs, the
            // expected paths are taken directly.
            EXPECT_EQ(segmentsOf(drawing), segmentsOf(c.expected)) << c.name;
        } catch (const convert::ConvertError& error) {
            ADD_FAILURE() << c.name << ": " << error.what();
        }
    }
}

// The layers list runs parallel to the drawn paths, one name for each in document order, so this
// checks both the names and which path got which.
TEST(SvgReaderTest, InkscapeLayersNameTheirPaths) {
    // Each layer group declares the inkscape prefix itself, since a declaration reaches only its
    // own element and what is inside it. The inner group has no layer mark, which tests that a
    // path finds its layer through an ancestor further up.
    const convert::DrawingMm drawing = read(
        "<g inkscape:groupmode='layer' inkscape:label='Outline' "
        "xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape'>"
        "<line x2='10' stroke='blue'/><g><line x2='10' y1='5' y2='5' stroke='red'/></g></g>"
        "<g id='holes' inkscape:groupmode='layer' "
        "xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape'>"
        "<line x2='10' y1='9' y2='9' stroke='blue'/></g>"
        "<line x2='10' y1='20' y2='20' stroke='#F00'/>");
    // Inside a layer the name wins over the stroke colour, so blue and red are both "Outline". A
    // layer without a label goes by its id, "holes". A path outside any layer goes by its stroke
    // colour in six lower-case hex digits, so #F00 reads #ff0000.
    EXPECT_EQ(drawing.layers, (std::vector<std::string>{"Outline", "Outline", "holes", "#ff0000"}));
}

// A use of a use of ... doubles the work at each level; it is bounded, not followed.
TEST(SvgReaderTest, ExponentialUseIsBounded) {
    // All levels sit in defs, where nothing is drawn until the use at the end asks for it.
    std::string body = "<defs><path id='l0' d='M0 0 H1' stroke='black'/>";
    // Each level uses the one below it twice, so level 30 stands for 2^30, over a thousand
    // million, copies of the path from about thirty short groups. Counting starts at 1 because
    // level 0 is the path itself. References only go downwards, so there is no cycle and the check
    // for cycles cannot be what ends the work.
    for (int level = 1; level <= 30; ++level) {
        body += "<g id='l" + std::to_string(level) + "'><use href='#l" + std::to_string(level - 1) +
                "'/><use href='#l" + std::to_string(level - 1) + "'/></g>";
    }
    body += "</defs><use href='#l30'/>";
    // The reader has to give up with its own error type. Drawing nothing, as it does for a cycle,
    // would fail here too.
    EXPECT_THROW(read(body), convert::ConvertError);
}

}  // namespace
}  // namespace steptrace::test
