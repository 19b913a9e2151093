// steptrace-sim --svg: the drawing as a well-formed SVG whose strokes are the run's path.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "plot/plotloader.h"
#include "plotter/twinrun.h"
#include "simrunner.h"

namespace steptrace::simtest {
namespace {

// Runs the simulator with --svg and reads the file it wrote back through a small strict XML
// parser, then turns the path data into lists of points. Those points are compared with corners
// worked by hand or with the path of the twin run, pen-down and pen-up strokes apart. The points
// are taken as written, before the group's flip, so they compare directly with plotter positions.
// Other tests cover runs cut short, a plot that is not run, and targets that cannot or must not be
// written. The parser has a test of its own, since the others rely on it to refuse bad documents.
struct XmlElement {
    std::string name;
    std::map<std::string, std::string> attributes;
};

// The elements of a small XML document in document order; throws for one that is not
// well-formed (unbalanced or crossed tags, an unquoted or repeated attribute, stray text,
// more than one root). Enough for what the tool writes: no comments, entities or CDATA.
std::vector<XmlElement> parseXml(const std::string& text) {
    // The one read position, shared by the lambdas below: each moves it forward, and an error
    // message reports where it stood.
    std::size_t at = 0;
    const auto fail = [&](const std::string& what) {
        throw std::runtime_error(what + " at byte " + std::to_string(at));
    };
    const auto skipBlanks = [&] {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    };
    const auto name = [&] {
        const std::size_t begin = at;
        while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) ||
                                    text[at] == '-' || text[at] == ':' || text[at] == '_')) {
            ++at;
        }
        // An empty name is refused, so "< a>" and "<a =\"1\">" both fail here.
        if (at == begin) fail("name expected");
        return text.substr(begin, at - begin);
    };
    if (text.compare(0, 5, "<?xml") == 0) {
        at = text.find("?>");
        if (at == std::string::npos) fail("unterminated declaration");
        at += 2;
    }
    std::vector<XmlElement> elements;
    std::vector<std::string> open;
    bool rootClosed = false;
    for (skipBlanks(); at < text.size(); skipBlanks()) {
        if (text[at] != '<') fail("text outside an element");
        ++at;
        // Reading at text.size() is defined for a const string and gives a null character, so text
        // that ends right after '<' fails in name() and does not read past the end.
        if (text[at] == '/') {
            ++at;
            // Only the innermost open element may be closed: in "<a><b></a></b>" the list holds a,
            // b when </a> arrives, and a is not b.
            if (open.empty() || name() != open.back()) fail("end tag does not match");
            if (text[at++] != '>') fail("'>' expected");
            open.pop_back();
            rootClosed = open.empty();
            continue;
        }
        if (rootClosed) fail("a second root");
        XmlElement element{name(), {}};
        while (true) {
            skipBlanks();
            if (text.compare(at, 2, "/>") == 0) {
                at += 2;
                // An element that closes itself is never put on the open list, so it ends the
                // document only when nothing is open around it, as for a root "<a/>".
                rootClosed = open.empty();
                break;
            }
            if (text[at] == '>') {
                ++at;
                open.push_back(element.name);
                break;
            }
            const std::string attribute = name();
            // The || stops at the first mismatch, so the position moves past the quote only after
            // an '=' was found.
            if (text[at++] != '=' || text[at++] != '"') fail("=\" expected");
            const std::size_t close = text.find('"', at);
            if (close == std::string::npos) fail("unterminated attribute");
            const std::string value = text.substr(at, close - at);
            if (value.find_first_of("<&") != std::string::npos) fail("bad attribute value");
            // emplace leaves an existing key alone and reports false, which is how a repeated
            // attribute shows.
            if (!element.attributes.emplace(attribute, value).second) fail("repeated attribute");
            at = close + 1;
        }
        // Added at the start tag, so a parent comes before its children and end tags add nothing.
        elements.push_back(std::move(element));
    }
    // The second condition also refuses a text with no element at all, where nothing is open but
    // no root was ever closed.
    if (!open.empty() || !rootClosed) fail("unclosed element");
    return elements;
}

// The defaulted comparison lets whole Polylines be compared with EXPECT_EQ, point by point and in
// order.
struct Point {
    int x, y;
    bool operator==(const Point&) const = default;
};
using Polylines = std::vector<std::vector<Point>>;

// Path data of "M x y" and "L x y" commands only, as polylines.
Polylines polylinesOf(const std::string& data) {
    Polylines lines;
    std::istringstream in(data);
    char command = 0;
    // Extraction skips blanks, so "M4000 3000" and "M 4000 3000" read alike; empty data gives no
    // lines.
    while (in >> command) {
        Point point{};
        if (!(in >> point.x >> point.y)) throw std::runtime_error("bad path data: " + data);
        if (command == 'M') {
            // Each M starts a new line and each L extends the latest one, so an L before the first
            // M is refused.
            lines.push_back({point});
        } else if (command == 'L' && !lines.empty()) {
            lines.back().push_back(point);
        } else {
            throw std::runtime_error("bad path data: " + data);
        }
    }
    return lines;
}

// What the file lacks stays empty here; a test that then asks a map for an attribute with at()
// fails by the exception.
struct Drawing {
    std::map<std::string, std::string> svg;    // the root's attributes
    std::map<std::string, std::string> group;  // the flipping group's
    std::map<std::string, std::string> area;   // the travel area's
    Polylines penDown, penUp;
};

Drawing readDrawing(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    Drawing drawing;
    for (const XmlElement& element : parseXml(text.str())) {
        const auto cls = element.attributes.find("class");
        // An element without a class gets an empty kind, which matches none of the drawn parts.
        const std::string kind = cls == element.attributes.end() ? "" : cls->second;
        if (element.name == "svg") drawing.svg = element.attributes;
        if (element.name == "g") drawing.group = element.attributes;
        if (kind == "travel-area") drawing.area = element.attributes;
        if (kind == "pen-down") drawing.penDown = polylinesOf(element.attributes.at("d"));
        if (kind == "pen-up") drawing.penUp = polylinesOf(element.attributes.at("d"));
    }
    return drawing;
}

// A twin path as polylines: each run of pieces with the same pen is one line.
Polylines twinPolylines(const std::vector<PathVertex>& path, bool penDown) {
    Polylines lines;
    bool inRun = false;
    // A vertex's pen flag belongs to the piece that ends there, so the loop starts at 1 and a new
    // line takes the vertex before it as its first point. In the square plot the last pen-down
    // piece ends at (4041,3046), so its line starts at (4026,3026), where the pen-up piece ended.
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (path[i].penDown != penDown) {
            inRun = false;
            continue;
        }
        if (!inRun) lines.push_back({{path[i - 1].x, path[i - 1].y}});
        lines.back().push_back({path[i].x, path[i].y});
        inRun = true;
    }
    return lines;
}

// The corners agree with the step counts in the summary test for the same plot: 51+51+50+50 on the
// square and 15+20 on the last stroke make 237 steps pen down, and 25 on each axis make 50 pen up.
TEST(SimSvg, SquareIsDrawnFromItsCornersWithYUp) {
    const ScratchDir dir;
    const std::string svg = (dir.path() / "square.svg").string();
    const SimResult result = runSim(
        {"--run", "--svg", svg,
         dir.write("square.mind", "PD+100,+0;PD+0,+100;PD-100,+0;PD+0,-100;PU+50,+50;PD+30,+40;")});
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    const Drawing drawing = readDrawing(svg);
    // The corners worked by hand from the tick rules (the twin's own test has them too).
    EXPECT_EQ(drawing.penDown,
              (Polylines{{{4000, 3000}, {4051, 3000}, {4051, 3051}, {4001, 3051}, {4001, 3001}},
                         {{4026, 3026}, {4041, 3046}}}));
    EXPECT_EQ(drawing.penUp, (Polylines{{{4001, 3001}, {4026, 3026}}}));
    EXPECT_EQ(drawing.area.at("width"), "8000");
    EXPECT_EQ(drawing.area.at("height"), "6000");
    // y' = 6000 - y: +Y up; the view takes in the hard stops 20 steps beyond the switches.
    EXPECT_EQ(drawing.group.at("transform"), "matrix(1 0 0 -1 0 6000)");
    // Twenty steps on both sides give 8000+40 by 6000+40, with the origin at -20.
    EXPECT_EQ(drawing.svg.at("viewBox"), "-20 -20 8040 6040");
}

TEST(SimSvg, StrokesAreTheTwinsPathForAMixedPlot) {
    std::string plot;
    // The moves vary in length, sign and pen but repeat on each run: i=1 gives "PD+20,-29;" and
    // i=4 gives "PU+59,+26;". The longest are 66 in X and 44 in Y, at most 34 and 23 steps, so 40
    // of them stay under 1360 and 920 steps and cannot reach a switch from the middle of a 3000 by
    // 2000 area.
    for (int i = 0; i < 40; ++i) {
        plot += i % 5 == 4 ? "PU" : "PD";
        plot += (i % 3 == 0 ? "-" : "+") + std::to_string(7 + (i * 13) % 60) + ",";
        plot += (i % 4 == 1 ? "-" : "+") + std::to_string((i * 29) % 45) + ";";
    }
    const ScratchDir dir;
    const std::string svg = (dir.path() / "mixed.svg").string();
    const SimResult result = runSim(
        {"--svg", svg, "--run", "--plotter", "3000,2000,1500,1000", dir.write("m.mind", plot)});
    ASSERT_EQ(result.exitStatus, 0) << result.errors;

    Machine machine;
    machine.settings.activationReset();
    LoadDisplay display;
    commitPlot(preparePlot(plot, machine.plot.table, machine.settings.speed_factor), machine.plot,
               display);
    // The geometry must match the --plotter value given to the tool above, or the two paths start
    // at different points.
    const TwinRun twin = runTwin(machine, {3000, 2000, 1500, 1000});
    // Keeps the comparisons below from passing on two empty paths.
    ASSERT_GT(twin.path.size(), 40u);
    const Drawing drawing = readDrawing(svg);
    EXPECT_EQ(drawing.penDown, twinPolylines(twin.path, true));
    EXPECT_EQ(drawing.penUp, twinPolylines(twin.path, false));
    EXPECT_EQ(drawing.group.at("transform"), "matrix(1 0 0 -1 0 2000)");
}

struct CutCase {
    const char* name;
    std::vector<std::string> options;
    // What the run's last event must give as its "reason".
    std::string reason;
};

void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.name;
}

class SimSvgCut : public testing::TestWithParam<CutCase> {};

// X ticks at 10, 20, ..., 100 before 105: ten ticks, five rising edges.
TEST_P(SimSvgCut, DrawsWhatWasMadeBeforeTheRunWasCut) {
    const CutCase& c = GetParam();
    const ScratchDir dir;
    const std::string svg = (dir.path() / "cut.svg").string();
    std::vector<std::string> args{"--run", "--svg", svg};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(dir.write("x.mind", "PD+100,+0;"));
    const SimResult result = runSim(args);
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    EXPECT_EQ(result.events.back().at("reason"), c.reason);
    const Drawing drawing = readDrawing(svg);
    // Five steps from 4000 end at 4005; the whole plot would make 51 and end at 4051, so a drawing
    // of the uncut run fails here.
    EXPECT_EQ(drawing.penDown, (Polylines{{{4000, 3000}, {4005, 3000}}}));
    EXPECT_TRUE(drawing.penUp.empty());
}

// Both options cut at the same time, so the drawing is the same and only the reason differs.
INSTANTIATE_TEST_SUITE_P(Cases, SimSvgCut,
                         testing::Values(CutCase{"Until", {"--until", "105"}, "until"},
                                         CutCase{"StopAt", {"--stop-at", "105"}, "stopped"}),
                         [](const testing::TestParamInfo<CutCase>& info) {
                             return info.param.name;
                         });

// Without --run the plot is loaded but no stroke is made, though the area still has its default
// size.
TEST(SimSvg, NothingRunIsTheTravelAreaAlone) {
    const ScratchDir dir;
    const std::string svg = (dir.path() / "empty.svg").string();
    const SimResult result = runSim({"--svg", svg, fixture("pd34.mind")});
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    const Drawing drawing = readDrawing(svg);
    EXPECT_EQ(drawing.area.at("width"), "8000");
    EXPECT_TRUE(drawing.penDown.empty());
    EXPECT_TRUE(drawing.penUp.empty());
}

TEST(SimSvg, UnwritableFileIsExitStatusThreeAfterTheOutput) {
    const ScratchDir dir;
    // The parent folder is never created, so the file cannot be opened.
    const std::string svg = (dir.path() / "no-such-folder" / "x.svg").string();
    const SimResult result = runSim({"--run", "--svg", svg, fixture("pd34.mind")});
    EXPECT_EQ(result.exitStatus, 3);
    // The end event shows that the run's output was written in full although the drawing failed.
    EXPECT_EQ(result.events.back().at("event"), "end");
    EXPECT_NE(result.errors.find("steptrace-sim: cannot write '" + svg + "'"), std::string::npos)
        << result.errors;
}

// An --svg that names a plot file of the run, under any name, or that is not a regular file, is
// refused before the run, and left as it is.
TEST(SimSvg, APlotFileOrAFifoIsRefusedBeforeTheRun) {
    const ScratchDir dir;
    const std::string plot = (dir.path() / "plot.mind").string();
    // A copy, so that a tool that did overwrite its plot would not damage the shared fixture.
    std::filesystem::copy_file(fixture("pd34.mind"), plot);
    const std::string link = (dir.path() / "link.svg").string();
    std::filesystem::create_symlink(plot, link);
    const std::string fifo = (dir.path() / "fifo.svg").string();
    // An ordinary open of a FIFO for writing waits for a reader, so a tool that tried it would
    // hang here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto contentOf = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const std::string before = contentOf(plot);
    for (const std::string& svg : {plot, link, fifo}) {
        const SimResult result = runSim({"--run", "--svg", svg, plot});
        EXPECT_EQ(result.exitStatus, 3) << svg;
        EXPECT_TRUE(result.events.empty()) << svg;
        // One newline means one message line and nothing after it.
        EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
    }
    EXPECT_EQ(contentOf(plot), before);
    // Writing by renaming a new file into place would leave the plot intact but replace the link,
    // which the content check alone would miss.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
}

TEST(SimSvgXmlCheck, RefusesDocumentsThatAreNotWellFormed) {
    for (const char* bad : {"<a><b></a></b>", "<a x=1/>", "<a x=\"1\" x=\"2\"/>", "<a/><b/>",
                            "<a>text</a>", "<a>", "<a x=\"<\"/>"}) {
        EXPECT_THROW(parseXml(bad), std::runtime_error) << bad;
    }
    // Two elements, a and b: the declaration, the end tag and the blanks between tags add none.
    EXPECT_EQ(parseXml("<?xml version=\"1.0\"?>\n<a k=\"v\">\n<b/>\n</a>\n").size(), 2u);
}

}  // namespace
}  // namespace steptrace::simtest
