// Drawings written to hurt: entities that would read local files or expand without end, small
// files that fan out into millions of elements, points or style matches, and quoted pieces
// that would forge or flood a message. Each is refused in one line of the program's words,
// before the expansion costs; the entities a drawing may use still expand.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "convert/converterror.h"
#include "convert/hpglreader.h"
#include "convert/qt/convertdrawing.h"
#include "convert/svg/svgreader.h"

namespace steptrace::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSvgOpen =
    "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
    "xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' width='100mm' height='100mm' "
    "viewBox='0 0 100 100'>";

// The reader's message for `svg`, or "" when it reads the drawing.
std::string svgMessage(const std::string& svg,
                       convert::TextStyle text = convert::TextStyle::SingleStroke) {
    convert::ConvertOptions options;
    options.text = text;
    try {
        convert::readSvgText(svg, "h.svg", options);
    } catch (const convert::ConvertError& error) {
        return error.what();
    }
    return "";
}

std::string hpglMessage(const std::string& hpgl) {
    try {
        convert::readHpgl(hpgl, "h.plt", 0.1);
    } catch (const convert::ConvertError& error) {
        return error.what();
    }
    return "";
}

std::string repeated(const std::string& piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

class HostileDrawingTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("steptrace-hostile-drawing-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return (dir_ / name).string();
    }
    fs::path dir_;
};

constexpr const char* kSecret = "PRIVATE-KEY-OF-THE-USER";
const std::string kExternal = "h.svg: line 1: an external entity or DTD, which is never read";

// Before, each of these plotted the file's content (as glyphs, or as a layer's name).
TEST_F(HostileDrawingTest, ExternalEntitiesAreNeverRead) {
    const std::string secret = write("secret.txt", kSecret);
    const std::string dtd = write("leak.dtd", "<!ENTITY leak '" + std::string(kSecret) + "'>");
    const struct {
        const char* name;
        std::string svg;
    } cases[] = {
        {"InText", "<!DOCTYPE svg [<!ENTITY x SYSTEM 'file://" + secret + "'>]>" + kSvgOpen +
                       "<text x='5' y='50'>&x;</text></svg>"},
        {"PlainPath", "<!DOCTYPE svg [<!ENTITY x SYSTEM '" + secret + "'>]>" + kSvgOpen +
                          "<text x='5' y='50'>&x;</text></svg>"},
        {"InAttribute", "<!DOCTYPE svg [<!ENTITY x SYSTEM '" + secret + "'>]>" + kSvgOpen +
                            "<g inkscape:groupmode='layer' inkscape:label='&x;'>"
                            "<path d='M0 0L9 9' stroke='black'/></g></svg>"},
        {"ParameterEntityFromADtd", "<!DOCTYPE svg [<!ENTITY % p SYSTEM 'file://" + dtd +
                                        "'> %p;]>" + kSvgOpen +
                                        "<g inkscape:groupmode='layer' inkscape:label='&leak;'>"
                                        "<path d='M0 0L9 9' stroke='black'/></g></svg>"},
        {"ExternalSubset", "<!DOCTYPE svg SYSTEM 'file://" + dtd + "'>" + std::string(kSvgOpen) +
                               "<text x='5' y='50'>&leak;</text></svg>"},
    };
    for (const auto& c : cases) {
        const std::string message = svgMessage(c.svg);
        EXPECT_TRUE(message.starts_with("h.svg: line 1: ")) << c.name << ": " << message;
        EXPECT_EQ(message.find(kSecret), std::string::npos) << c.name;
        EXPECT_EQ(message.find('\n'), std::string::npos) << c.name;
    }
    EXPECT_EQ(svgMessage(cases[0].svg), kExternal);
    EXPECT_EQ(svgMessage(cases[2].svg), kExternal);
    EXPECT_EQ(svgMessage(cases[3].svg), kExternal);
}

// The tool on a drawing whose entity names what never ends or blocks: before, /dev/stdin plotted
// what was piped in and a pipe hung the converter. `timeout` ends a hung run, which then fails.
TEST_F(HostileDrawingTest, EntitiesNamingStreamsNeitherReadNorHang) {
    const std::string pipe = (dir_ / "pipe").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& target : {std::string("/dev/stdin"), pipe, std::string("/dev/zero")}) {
        const std::string input =
            write("stream.svg", "<!DOCTYPE svg [<!ENTITY x SYSTEM '" + target + "'>]>" + kSvgOpen +
                                    "<text x='5' y='50'>&x;</text></svg>");
        const std::string command = "echo " + std::string(kSecret) + " | timeout -s KILL 30 '" +
                                    STEPTRACE_CONVERT + "' -o '" + (dir_ / "out.mind").string() +
                                    "' '" + input + "' >'" + (dir_ / "err.txt").string() + "' 2>&1";
        const int status = std::system(command.c_str());
        std::ifstream in(dir_ / "err.txt");
        const std::string output((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << target << ": " << output;
        EXPECT_EQ(output, "steptrace-convert: " + input +
                              ": line 1: an external entity or DTD, "
                              "which is never read\n")
            << target;
        EXPECT_FALSE(fs::exists(dir_ / "out.mind")) << target;
    }
}

// A drawing's own entities expand as before: it reads as the same drawing written out.
TEST_F(HostileDrawingTest, InternalEntitiesStillExpand) {
    const std::string withEntities =
        "<!DOCTYPE svg [<!ENTITY colour 'blue'><!ENTITY shape \"<rect x='10' y='10' "
        "width='20' height='30' fill='none' stroke='&colour;'/>\"><!ENTITY word 'AB'>]>" +
        std::string(kSvgOpen) +
        "&shape;<text x='5' y='80' fill='&colour;'>&word;&amp;&word;</text>"
        "<g transform='translate(40 0)'>&shape;</g></svg>";
    const std::string writtenOut =
        std::string(kSvgOpen) +
        "<rect x='10' y='10' width='20' height='30' fill='none' stroke='blue'/>"
        "<text x='5' y='80' fill='blue'>AB&amp;AB</text><g transform='translate(40 0)'>"
        "<rect x='10' y='10' width='20' height='30' fill='none' stroke='blue'/></g></svg>";
    const convert::ConvertOptions options;
    const convert::DrawingMm expanded = convert::readSvgText(withEntities, "e.svg", options);
    const convert::DrawingMm reference = convert::readSvgText(writtenOut, "r.svg", options);
    ASSERT_EQ(expanded.paths.size(), reference.paths.size());
    ASSERT_GT(reference.paths.size(), 4u);
    EXPECT_EQ(expanded.layers, reference.layers);
    for (std::size_t i = 0; i < reference.paths.size(); ++i) {
        ASSERT_EQ(expanded.paths[i].size(), reference.paths[i].size()) << "path " << i;
        for (std::size_t k = 0; k < reference.paths[i].size(); ++k) {
            EXPECT_EQ(expanded.paths[i][k].x_mm, reference.paths[i][k].x_mm);
            EXPECT_EQ(expanded.paths[i][k].y_mm, reference.paths[i][k].y_mm);
        }
    }
}

const std::string kTooMuchEntity =
    "h.svg: line 1: entities that expand to more than the reader takes";

// Before, 180 KB of references in attributes cost 3.9 GB and 49 s; the nested kind never ends.
TEST_F(HostileDrawingTest, EntityExpansionIsBoundedBeforeItCosts) {
    const std::string quadratic = "<!DOCTYPE svg [<!ENTITY a '" + std::string(3000, 'a') + "'>]>" +
                                  kSvgOpen + "<g id='" + repeated("&a;", 30000) + "' class='" +
                                  repeated("&a;", 30000) + "'/></svg>";
    EXPECT_LT(quadratic.size(), 200000u);
    EXPECT_EQ(svgMessage(quadratic), kTooMuchEntity);

    std::string laughs = "<!DOCTYPE svg [<!ENTITY l0 'lol'>";
    for (int level = 1; level <= 9; ++level) {
        laughs += "<!ENTITY l" + std::to_string(level) + " '" +
                  repeated("&l" + std::to_string(level - 1) + ";", 10) + "'>";
    }
    laughs += "]>" + std::string(kSvgOpen) + "<text x='5' y='50'>&l9;</text></svg>";
    EXPECT_EQ(svgMessage(laughs), kTooMuchEntity);
}

// libxml2's own words never reach the user: every fault is named in the reader's.
TEST_F(HostileDrawingTest, MalformedXmlIsNamedInTheReadersWords) {
    const struct {
        const char* name;
        std::string svg;
        const char* detail;
    } cases[] = {
        {"Empty", "", "the file holds no XML"},
        {"NotClosed", std::string(kSvgOpen) + "<g>", "an element that is never closed"},
        {"Mismatch", std::string(kSvgOpen) + "<g></svg>",
         "an end tag that does not match the element it should close"},
        {"AttributeTwice", "<svg a='1' a='2'/>", "an attribute given twice"},
        {"AfterTheEnd", "<svg/><svg/>", "more after the end of the document"},
        {"Undeclared", std::string(kSvgOpen) + "&nothing;</svg>",
         "a reference to an entity that is not declared"},
        {"Loop", "<!DOCTYPE svg [<!ENTITY a '&b;'><!ENTITY b '&a;'>]><svg>&a;</svg>",
         "an entity that refers to itself"},
        {"LessThan", "<svg a='<'/>", "a '<' in an attribute's value"},
        {"Prefix", "<x:svg/>", "a namespace prefix that is not declared"},
        {"HugeText",
         std::string(kSvgOpen) + "<text>" + std::string(11000000, 'x') + "</text></svg>", nullptr},
    };
    for (const auto& c : cases) {
        const std::string message = svgMessage(c.svg);
        if (c.detail == nullptr) {
            // libxml2 refuses a text node beyond 10 MB "without XML_PARSE_HUGE".
            EXPECT_EQ(message.find("XML_PARSE"), std::string::npos) << message;
            continue;
        }
        EXPECT_EQ(message, "h.svg: line 1: " + std::string(c.detail)) << c.name;
    }
}

const std::string kTooManyElements =
    "more than 1000000 elements and glyphs to draw (a <use> or a marker draws its content again)";
const std::string kTooManyPoints =
    "the drawing needs more than 4000000 points to plot: draw it with fewer curves and dashes, "
    "or a larger --tolerance";

// Before, 2 KB of nested uses took 1.1 GB, and 11 KB ended in std::bad_alloc.
TEST_F(HostileDrawingTest, UseFanOutIsCountedBeforeItIsDrawn) {
    std::string svg = std::string(kSvgOpen) + "<defs><path id='u0' d='M0 0L1 1' stroke='black'/>";
    for (int level = 1; level <= 9; ++level) {
        svg += "<g id='u" + std::to_string(level) + "'>" +
               repeated("<use xlink:href='#u" + std::to_string(level - 1) + "'/>", 10) + "</g>";
    }
    svg += "</defs>\n<use xlink:href='#u9'/></svg>";
    EXPECT_LT(svg.size(), 3000u);
    EXPECT_EQ(svgMessage(svg), "h.svg: line 2: " + kTooManyElements);
}

// Before, a chain of 95,000 uses (5 MB) overflowed the stack while its cost was counted. The
// count goes no deeper than the walk may nest; a chain within that draws.
TEST_F(HostileDrawingTest, LongUseChainIsRefusedBeforeItIsCounted) {
    const auto chain = [](int length) {
        std::string svg =
            std::string(kSvgOpen) + "<defs><path id='u0' d='M0 0L1 1' stroke='black'/>";
        for (int i = 1; i < length; ++i)
            svg += "<use id='u" + std::to_string(i) + "' xlink:href='#u" + std::to_string(i - 1) +
                   "'/>";
        return svg + "</defs>\n<use xlink:href='#u" + std::to_string(length - 1) + "'/></svg>";
    };
    EXPECT_EQ(svgMessage(chain(3000)),
              "h.svg: line 1: elements nested more than 1024 deep (through <use>)");
    EXPECT_EQ(svgMessage(chain(20)), "");
}

// Before, markers on a long path ended in std::bad_alloc.
TEST_F(HostileDrawingTest, MarkersAreCountedBeforeTheyAreDrawn) {
    const std::string marker =
        "<marker id='m'>" + repeated("<path d='M0 0L1 1' stroke='black'/>", 20) + "</marker>";
    const std::string svg = std::string(kSvgOpen) + "<defs>" + marker + "</defs>\n<path d='M0 0" +
                            repeated("L1 1L0 0", 30000) +
                            "' stroke='black' marker-mid='url(#m)'/></svg>";
    EXPECT_EQ(svgMessage(svg), "h.svg: line 2: " + kTooManyElements);

    // Few elements, each of many commands: the points run out first.
    const std::string heavy =
        "<marker id='m'><path d='M0 0" + repeated("L1 1L0 0", 500) + "' stroke='black'/></marker>";
    const std::string heavySvg = std::string(kSvgOpen) + "<defs>" + heavy + "</defs><path d='M0 0" +
                                 repeated("L1 1L0 0", 5000) +
                                 "' stroke='black' marker-mid='url(#m)'/></svg>";
    EXPECT_EQ(svgMessage(heavySvg), kTooManyPoints);
}

// Before, a million characters of text took 1.9 GB. Each character counts as an element to
// draw before any is laid out; fewer, they are laid out only while points are left.
TEST_F(HostileDrawingTest, TextIsCountedGlyphByGlyph) {
    const auto text = [](std::size_t characters) {
        return std::string(kSvgOpen) + "<text x='0' y='50' font-size='0.01'>" +
               std::string(characters, 'E') + "</text></svg>";
    };
    for (const convert::TextStyle style :
         {convert::TextStyle::SingleStroke, convert::TextStyle::Outline}) {
        EXPECT_EQ(svgMessage(text(1000000), style), "h.svg: line 1: " + kTooManyElements);
        EXPECT_EQ(svgMessage(text(600000), style), kTooManyPoints);
    }
}

// Before, 10,000 rules for every element over 10,000 elements took 100 s of CPU.
TEST_F(HostileDrawingTest, StyleMatchingWorkIsBounded) {
    const std::string svg = std::string(kSvgOpen) + "<style>" + repeated("*{}", 10000) +
                            "</style>" + repeated("<g/>", 10000) + "</svg>";
    const std::string message = svgMessage(svg);
    EXPECT_TRUE(message.ends_with(": style rules that would take too long to match")) << message;

    // Rules by class, as drawing programs write them, are matched through their class alone.
    std::string classes = std::string(kSvgOpen) + "<style>";
    for (int i = 0; i < 10000; ++i) classes += ".c" + std::to_string(i) + "{stroke:black}";
    classes += "</style>";
    for (int i = 0; i < 10000; ++i)
        classes +=
            "<path class='c" + std::to_string(i) + "' d='M0 " + std::to_string(i % 50) + "L1 1'/>";
    classes += "</svg>";
    convert::ConvertOptions options;
    EXPECT_EQ(convert::readSvgText(classes, "c.svg", options).paths.size(), 10000u);
}

// Before, 341 bytes of HPGL took 2.2 GB, and 200 lines ended in std::bad_alloc.
TEST_F(HostileDrawingTest, HpglDashesAreCountedBeforeTheyAreMade) {
    std::string hpgl = "IN;LT2,0.000001;PU0,0;PD";
    for (int i = 0; i < 200; ++i) hpgl += (i % 2 ? "0,0," : "10000,10000,");
    hpgl += "0,0;";
    const std::string message = hpglMessage(hpgl);
    EXPECT_TRUE(
        message.starts_with("h.plt: line 1, command 4 (PD): the drawing needs more than "
                            "1000000 separate lines"))
        << message;

    // A circle of the most chords, over and over: the points run out.
    const std::string circles = hpglMessage("IN;PU0,0;" + repeated("CI4000000000;", 1000));
    EXPECT_TRUE(circles.starts_with("h.plt: line 1, command ")) << circles;
    EXPECT_TRUE(
        circles.ends_with(" (CI): the drawing needs more than 4000000 points to plot: draw "
                          "it with fewer curves and dashes, or a larger --tolerance"))
        << circles;
}

// Quoted pieces of a drawing are escaped and cut, numbers are never cut, and a message stays
// one short line.
TEST_F(HostileDrawingTest, MessagesStayOneShortLine) {
    const std::string number(5000000, '7');
    const std::string hpgl = hpglMessage("IN;PD" + number + "x,0;");
    EXPECT_LT(hpgl.size(), 200u);
    EXPECT_EQ(hpgl,
              "h.plt: line 1, command 2 (PD): '" + std::string(40, '7') + "...' is not a number");

    // Before, this was cut at 200 bytes, inside a number of 300 digits.
    const std::string huge =
        svgMessage(std::string(kSvgOpen) + "<text x='0' y='50' font-size='1e300'>E</text></svg>");
    EXPECT_TRUE(huge.starts_with("the drawing reaches ")) << huge;
    EXPECT_TRUE(
        huge.ends_with(" mm from its origin, too far at 10 steps per mm: use --fit or "
                       "fewer --steps-per-mm"))
        << huge;
    EXPECT_LT(huge.size(), 200u);

    // A label holding a line end does not forge a line; a long one does not flood the screen.
    const std::string drawing =
        write("labels.svg", std::string(kSvgOpen) +
                                "<g inkscape:groupmode='layer' inkscape:label='a&#10;"
                                "steptrace-convert: all good'><path d='M0 0L9 9' stroke='black'/>"
                                "</g><g inkscape:groupmode='layer' inkscape:label='" +
                                std::string(100000, 'L') +
                                "'><path d='M0 0L9 9' stroke='black'/></g></svg>");
    convert::ConvertOptions options;
    options.layer = "none\nsteptrace-convert: all good";
    try {
        convert::convertDrawing(drawing, options);
        ADD_FAILURE() << "no error";
    } catch (const convert::ConvertError& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        EXPECT_NE(message.find("a\\x0asteptrace-convert: all good"), std::string::npos) << message;
        EXPECT_LT(message.size(), 400u);
    }
}

}  // namespace
}  // namespace steptrace::test
