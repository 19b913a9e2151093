// The SVG of a recorded path: pieces split by pen into two path elements, the view around it.
#include "plotter/pathsvg.h"

#include <gtest/gtest.h>

#include <sstream>

namespace steptrace {
namespace {

std::string svgOf(const std::vector<PathVertex>& path, const PlotterGeometry& geometry) {
    std::ostringstream out;
    writePathSvg(out, path, geometry);
    return out.str();
}

// The value of the attribute `name` of the first element with class `cls`; empty if none.
std::string attribute(const std::string& svg, const std::string& cls, const std::string& name) {
    const std::size_t element = svg.find("class=\"" + cls + "\"");
    if (element == std::string::npos) return {};
    const std::size_t begin = svg.find(name + "=\"", element) + name.size() + 2;
    return svg.substr(begin, svg.find('"', begin) - begin);
}

TEST(PathSvg, SplitsPiecesByPenIntoSubpaths) {
    // down, down, up, down, up, up: worked by hand into the subpaths below.
    const std::vector<PathVertex> path{{0, 0, false, 0},   {10, 0, true, 1}, {10, 10, true, 2},
                                       {20, 10, false, 3}, {20, 0, true, 4}, {5, 5, false, 5},
                                       {6, 5, false, 6}};
    const std::string svg = svgOf(path, {100, 50, 0, 0});
    EXPECT_EQ(attribute(svg, "pen-down", "d"), "M0 0L10 0L10 10M20 10L20 0");
    EXPECT_EQ(attribute(svg, "pen-up", "d"), "M10 10L20 10M20 0L5 5L6 5");
    EXPECT_EQ(attribute(svg, "pen-up", "stroke-dasharray"), "6 4");
    EXPECT_EQ(svg.find("stroke-dasharray"), svg.rfind("stroke-dasharray"));  // pen-up only
}

TEST(PathSvg, ViewTakesInTheHardStopsAndAnyVertexBeyondThem) {
    // Y is flipped about the travel area's height: the view box's y is height - max y.
    EXPECT_NE(svgOf({{50, 25, false, 0}}, {100, 50, 50, 25}).find("viewBox=\"-20 -20 140 90\""),
              std::string::npos);
    const std::string wide = svgOf({{-100, 80, false, 0}}, {100, 50, -100, 80});
    EXPECT_NE(wide.find("viewBox=\"-100 -30 220 100\""), std::string::npos) << wide;
    EXPECT_NE(wide.find("matrix(1 0 0 -1 0 50)"), std::string::npos);
}

TEST(PathSvg, NothingDrawnHasNoPathElements) {
    const std::string svg = svgOf({{4000, 3000, false, 0}}, {});
    EXPECT_EQ(svg.find("<path"), std::string::npos);
    EXPECT_EQ(attribute(svg, "travel-area", "width"), "8000");
    EXPECT_EQ(svg.rfind("</svg>\n"), svg.size() - 7);
}

}  // namespace
}  // namespace steptrace
