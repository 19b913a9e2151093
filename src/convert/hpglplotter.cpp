// The HPGL plotter's state: positions are kept in plotter units; user units (SC) are mapped
// through P1/P2 as each coordinate is read, and arcs are drawn in user units, so that an
// anisotropic scale draws them as ellipses as a plotter would.
#include "convert/hpglplotter.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "convert/hpglreader.h"
#include "text/messages.h"

namespace steptrace::convert {

namespace {

// P1 and P2 after IN or a bare IP: those of an A4 sheet.
constexpr std::array<double, 2> kDefaultP1{603.0, 521.0};
// Together with P1 this gives a span of 10000 by 7200 units, the base of every size given in
// percent: a label width of 0.75 percent becomes 75 units and a height of 1.5 percent becomes 108.
constexpr std::array<double, 2> kDefaultP2{10603.0, 7721.0};
// A given chord angle is clamped to these two bounds, so a full circle gets at most 360 / 0.5 =
// 720 chords from it. The upper bound also serves arcs too small for the tolerance to matter.
constexpr double kMinChord_deg = 0.5;
constexpr double kMaxChord_deg = 180.0;
// Caps the chords of one arc whatever its sweep; beyond it the chords get longer instead of more
// numerous.
constexpr int kMaxChords = 1 << 16;
// Patterns along one path at most: a pattern length too short for its path is stretched, which
// keeps the dashes of a hostile file countable.
constexpr double kMaxPatterns = 1e6;

// The line types 1..6 as pieces of one pattern, in parts of its length; a drawn piece of
// length 0 is a dot. (Type 0 puts a dot on every vertex and is handled on its own.)
struct Piece {
    double part;
    bool drawn;
};
// Indexed by line type minus 1. The parts of each pattern add up to 1 and at least one is above 0,
// which emitDashed needs in order to move forward along the path.
const std::vector<Piece> kPatterns[] = {
    {{0.0, true}, {1.0, false}},
    {{0.5, true}, {0.5, false}},
    {{0.7, true}, {0.3, false}},
    {{0.8, true}, {0.1, false}, {0.0, true}, {0.1, false}},
    {{0.7, true}, {0.1, false}, {0.1, true}, {0.1, false}},
    {{0.5, true}, {0.1, false}, {0.1, true}, {0.1, false}, {0.1, true}, {0.1, false}},
};

bool samePoint(FontPoint a, FontPoint b) {
    return a.x == b.x && a.y == b.y;
}

}  // namespace

// The pending path is written first, while the old pen and line type still hold. The pen is raised
// before setDefaults runs, so that it does not begin a new path.
void HpglPlotter::initialize() {
    endPath();
    penDown_ = false;
    position_ = {};
    p1_ = kDefaultP1;
    p2_ = kDefaultP2;
    setDefaults();
}

void HpglPlotter::setDefaults() {
    endPath();
    relative_ = false;
    scale_.reset();
    solid_ = true;
    patternPercent_ = 4.0;
    // A lowered pen goes on drawing from where it stands. endPath has cleared pathIsDot_, so this
    // lone point leaves no dot unless a move follows.
    if (penDown_) path_ = {position_};
}

// Only a change from up to down begins a path, so a repeated PD continues the current one.
// Lowering and raising the pen without a move leaves a dot, which pathIsDot_ records.
void HpglPlotter::setPen(bool down) {
    if (down && !penDown_) {
        path_ = {position_};
        pathIsDot_ = true;
    }
    if (!down) endPath();
    penDown_ = down;
}

// The layer name is taken from pen_ when a path is written, so the path has to end before pen_
// changes.
void HpglPlotter::selectPen(std::int64_t pen) {
    endPath();
    pen_ = pen;
    if (penDown_) path_ = {position_};
}

void HpglPlotter::moveTo(double x, double y) {
    FontPoint to;
    if (relative_) {
        // A relative move uses the size of a user unit but not the scale's origin: with 0..100
        // across a span of 10000, a move of 5 adds 500 plotter units.
        const auto [unitX, unitY] = unitSize();
        to = {position_.x + x * unitX, position_.y + y * unitY};
    } else {
        to = toPlotter(x, y);
    }
    if (penDown_) {
        spend(0, 1);
        path_.push_back(to);
    }
    position_ = to;
}

void HpglPlotter::setScalingPoints(const std::vector<double>& values) {
    if (values.empty()) {
        p1_ = kDefaultP1;
        p2_ = kDefaultP2;
    } else if (values.size() == 2) {
        // Read before p1_ is overwritten, since span() depends on it. From the defaults, moving P1
        // to (1000, 1000) puts P2 at (11000, 8200).
        const std::array<double, 2> span = this->span();
        p1_ = {values[0], values[1]};
        p2_ = {values[0] + span[0], values[1] + span[1]};
    } else if (values.size() == 4) {
        p1_ = {values[0], values[1]};
        p2_ = {values[2], values[3]};
    } else {
        throw std::domain_error("P1 and P2 take 0, 2 or 4 values");
    }
}

// The values are checked in a local Scale and stored last, so a rejected command leaves the former
// scale in place. Points already in path_ are in plotter units and are not affected.
void HpglPlotter::setScale(const std::vector<double>& values) {
    if (values.empty()) {
        scale_.reset();
        return;
    }
    if (values.size() != 4 && values.size() != 5 && values.size() != 7) {
        throw std::domain_error("scaling takes 0, 4, 5 or 7 values");
    }
    Scale scale{values[0], values[1], values[2], values[3], 0, 50.0, 50.0};
    if (values.size() >= 5) {
        // Checked before the cast: a number far out of int's range has no int.
        if (!(values[4] > -1.0 && values[4] < 3.0))
            throw std::domain_error("scaling type 0, 1 or 2");
        // The cast drops a fraction, so 1.9 counts as type 1.
        scale.type = static_cast<int>(values[4]);
    }
    if (values.size() == 7) {
        scale.left = values[5];
        scale.bottom = values[6];
    }
    if (scale.type < 0 || scale.type > 2) throw std::domain_error("scaling type 0, 1 or 2");
    // For type 2 xMax and yMax are factors, which must not be 0; for the others they are range
    // ends, and equal ends would make unitSize divide by 0.
    const bool empty = scale.type == 2 ? (scale.xMax == 0.0 || scale.yMax == 0.0)
                                       : (scale.xMin == scale.xMax || scale.yMin == scale.yMax);
    if (empty) throw std::domain_error("a scale that maps every point to one");
    scale_ = scale;
}

// What has been drawn so far is written in the old line type before the new one is set; the path
// then restarts at the pen.
void HpglPlotter::setLineType(const std::vector<double>& values) {
    endPath();
    if (penDown_) path_ = {position_};
    if (values.empty()) {
        solid_ = true;
        return;
    }
    // Range and wholeness are tested on the double, before the cast to int below.
    if (!(std::abs(values[0]) <= 6.0) || values[0] != std::trunc(values[0])) {
        throw std::domain_error("line types are -6..6");
    }
    const int type = static_cast<int>(values[0]);
    if (values.size() >= 2) {
        if (!(values[1] > 0.0)) throw std::domain_error("a pattern length above 0");
        // The length stays in force for later LT commands that give only a type, until setDefaults
        // puts it back to 4 percent.
        patternPercent_ = values[1];
    }
    solid_ = false;
    // An adaptive type (negative) is drawn as its fixed one.
    lineType_ = std::abs(type);
}

void HpglPlotter::circle(double radius, std::optional<double> chord_deg) {
    const auto [unitX, unitY] = unitSize();
    // At least three chords, so that a wide chord angle still gives a closed figure with an area.
    // An angle of 90 degrees gives 4 chords and 5 points.
    const int chords = std::max(3, chordCount(std::abs(radius), 360.0, chord_deg));
    spend(1, static_cast<std::size_t>(chords) + 1);
    PlotterPath path;
    for (int i = 0; i <= chords; ++i) {
        // The modulo brings the last point back to angle 0, so it equals the first exactly and the
        // circle closes without a rounding gap.
        const double angle = 2.0 * std::numbers::pi * (i % chords) / chords;
        path.push_back({position_.x + radius * std::cos(angle) * unitX,
                        position_.y + radius * std::sin(angle) * unitY});
    }
    drawFigure(path, true);
}

void HpglPlotter::arc(double centreX, double centreY, double sweep_deg,
                      std::optional<double> chord_deg) {
    const auto [unitX, unitY] = unitSize();
    const FontPoint centre =
        relative_ ? FontPoint{position_.x + centreX * unitX, position_.y + centreY * unitY}
                  : toPlotter(centreX, centreY);
    // The start around the centre in user units.
    const double startX = (position_.x - centre.x) / unitX;
    // Dividing by the unit size undoes the scale, so the rotation below is circular in user units
    // and becomes an ellipse only when it is scaled back.
    const double startY = (position_.y - centre.y) / unitY;
    const int chords = chordCount(std::hypot(startX, startY), sweep_deg, chord_deg);
    const double sweep = sweep_deg * std::numbers::pi / 180.0;
    for (int i = 1; i <= chords; ++i) {
        // Each angle is taken from the start, not from the previous point, so rounding does not
        // build up. A start of (10, 0) swept by 90 degrees ends at (0, 10).
        const double angle = sweep * i / chords;
        const double c = std::cos(angle), s = std::sin(angle);
        const FontPoint to{centre.x + (startX * c - startY * s) * unitX,
                           centre.y + (startX * s + startY * c) * unitY};
        if (penDown_) {
            spend(0, 1);
            path_.push_back(to);
        }
        // The position follows the arc with the pen up as well, so the pen ends on the arc's last
        // point.
        position_ = to;
    }
}

void HpglPlotter::tick(bool alongY, double positive_percent, double negative_percent) {
    const std::array<double, 2> span = this->span();
    // The length is measured along the tick's own axis: with the default P1 and P2, 0.5 percent
    // along Y is 36 units.
    const double extent = std::abs(alongY ? span[1] : span[0]);
    const double positive = extent * positive_percent / 100.0;
    const double negative = extent * negative_percent / 100.0;
    // Without this a tick of no length would come out as a dot.
    if (positive == 0.0 && negative == 0.0) return;
    const FontPoint p = position_;
    drawFigure(alongY ? PlotterPath{{p.x, p.y + positive}, {p.x, p.y - negative}}
                      : PlotterPath{{p.x + positive, p.y}, {p.x - negative, p.y}},
               false);
}

void HpglPlotter::drawStrokes(const LaidOut& laidOut) {
    endPath();
    // Strokes are drawn solid whatever the line type, and one that stands still is kept as a dot.
    for (const PlotterPath& stroke : laidOut.strokes) emit(stroke, true, false);
    position_ = laidOut.end;
    if (penDown_) path_ = {position_};
}

DrawingMm HpglPlotter::finish() {
    endPath();
    return std::move(drawing_);
}

FontPoint HpglPlotter::toPlotter(double x, double y) const {
    if (!scale_) return {x, y};
    const auto [unitX, unitY] = unitSize();
    // With x and y scaled 0..100 on the default P1 and P2, type 0 puts (50, 50) at 603 + 5000 =
    // 5603 and 521 + 3600 = 4121.
    FontPoint p{p1_[0] + (x - scale_->xMin) * unitX, p1_[1] + (y - scale_->yMin) * unitY};
    if (scale_->type == 1) {
        // The spare room along the axis that is not filled, shared as left/bottom ask.
        const std::array<double, 2> span = this->span();
        // In the same example type 1 uses 72 units on both axes, which leaves 10000 - 7200 = 2800
        // spare in X; a left of 50 percent shifts the drawing by 1400.
        p.x += (span[0] - (scale_->xMax - scale_->xMin) * unitX) * scale_->left / 100.0;
        p.y += (span[1] - (scale_->yMax - scale_->yMin) * unitY) * scale_->bottom / 100.0;
    }
    return p;
}

std::array<double, 2> HpglPlotter::unitSize() const {
    if (!scale_) return {1.0, 1.0};
    if (scale_->type == 2) return {scale_->xMax, scale_->yMax};  // the factors themselves
    const std::array<double, 2> span = this->span();
    const double unitX = span[0] / (scale_->xMax - scale_->xMin);
    const double unitY = span[1] / (scale_->yMax - scale_->yMin);
    if (scale_->type == 0) return {unitX, unitY};
    // Type 1 takes the smaller unit for both axes so that the whole range fits, and each axis
    // keeps its own sign, so a mirrored axis stays mirrored.
    const double unit = std::min(std::abs(unitX), std::abs(unitY));
    return {std::copysign(unit, unitX), std::copysign(unit, unitY)};
}

int HpglPlotter::chordCount(double radius, double sweep_deg,
                            std::optional<double> chord_deg) const {
    double chord = kMaxChord_deg;
    if (chord_deg) {
        chord = std::clamp(std::abs(*chord_deg), kMinChord_deg, kMaxChord_deg);
    } else {
        const auto [unitX, unitY] = unitSize();
        // The larger unit decides, so that on an ellipse the longer axis keeps the tolerance too.
        const double radius_mm =
            radius * std::max(std::abs(unitX), std::abs(unitY)) / kHpglUnitsPerMm;
        // The chord whose middle strays the tolerance from the arc.
        if (radius_mm > tolerance_mm_) {
            // A chord of angle a strays r * (1 - cos(a / 2)) from its arc, solved here for a. A
            // radius of 10 mm and a tolerance of 0.1 mm give about 16.2 degrees, hence 23 chords
            // to a circle.
            chord = 2.0 * std::acos(1.0 - tolerance_mm_ / radius_mm) * 180.0 / std::numbers::pi;
        }
    }
    // The small subtraction keeps a quotient that is whole but for rounding from gaining one more
    // chord.
    const double chords = std::ceil(std::abs(sweep_deg) / chord - 1e-9);
    return static_cast<int>(std::clamp(chords, 1.0, static_cast<double>(kMaxChords)));
}

void HpglPlotter::endPath() {
    // The path is taken out of path_ before it is emitted, because spend adds path_.size() to the
    // points asked for and would count them twice.
    const PlotterPath path = std::move(path_);
    const bool dot = pathIsDot_;
    path_.clear();
    pathIsDot_ = false;
    if (!path.empty()) emit(path, dot, true);
}

void HpglPlotter::drawFigure(const PlotterPath& path, bool dashed) {
    endPath();
    emit(path, true, dashed);
    if (penDown_) path_ = {position_};
}

void HpglPlotter::emit(const PlotterPath& path, bool dotWhenStill, bool dashed) {
    PlotterPath points;
    for (const FontPoint& p : path) {
        if (points.empty() || !samePoint(points.back(), p)) points.push_back(p);
    }
    if (points.size() == 1 && !dotWhenStill) return;
    // A single point has no segments for emitDashed to walk along, so it is written as it stands.
    if (solid_ || !dashed || points.size() == 1) {
        emitSolid(points);
    } else {
        emitDashed(points);
    }
}

// Only checks and reserves nothing; the counters move in emitSolid. The min keeps the unsigned
// subtraction from wrapping.
void HpglPlotter::spend(std::size_t paths, std::size_t points) const {
    if (paths > kMaxDrawingPaths - std::min(pathsMade_, kMaxDrawingPaths))
        throw std::domain_error(messages::drawingTooManyPaths(kMaxDrawingPaths));
    if (points + path_.size() > kMaxDrawingPoints - std::min(pointsMade_, kMaxDrawingPoints))
        throw std::domain_error(messages::drawingTooManyPoints(kMaxDrawingPoints));
}

// The one place that adds to drawing_, which keeps paths and layers the same length and the two
// counters in step with them.
void HpglPlotter::emitSolid(const PlotterPath& path) {
    spend(1, path.size());
    pathsMade_ += 1;
    pointsMade_ += path.size();
    PolylineMm mm;
    mm.reserve(path.size());
    for (const FontPoint& p : path) mm.push_back({p.x / kHpglUnitsPerMm, p.y / kHpglUnitsPerMm});
    drawing_.paths.push_back(std::move(mm));
    drawing_.layers.push_back("pen" + std::to_string(pen_));
}

void HpglPlotter::emitDashed(const PlotterPath& path) {
    if (lineType_ == 0) {
        for (const FontPoint& p : path) emitSolid({p});
        return;
    }
    const std::vector<Piece>& pattern = kPatterns[lineType_ - 1];
    const std::array<double, 2> span = this->span();
    double pathLength = 0.0;
    for (std::size_t i = 1; i < path.size(); ++i) {
        pathLength += std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
    }
    // With the defaults the diagonal is about 12322 units, so 4 percent gives a pattern of about
    // 493 units.
    const double length =
        std::max(std::hypot(span[0], span[1]) * patternPercent_ / 100.0, pathLength / kMaxPatterns);
    if (!(length > 0.0) || !std::isfinite(length)) {
        emitSolid(path);
        return;
    }
    // Each pattern along the path makes a path per drawn piece: all are counted first.
    const double patterns = std::ceil(pathLength / length) + 1.0;
    const auto drawn = static_cast<double>(
        std::count_if(pattern.begin(), pattern.end(), [](const Piece& p) { return p.drawn; }));
    if (patterns * drawn > static_cast<double>(kMaxDrawingPaths))
        throw std::domain_error(messages::drawingTooManyPaths(kMaxDrawingPaths));
    spend(static_cast<std::size_t>(patterns * drawn), 0);
    // The current piece and what is left of it carry over from segment to segment, so the pattern
    // runs on around corners.
    std::size_t piece = 0;
    double left = pattern[0].part * length;  // of the current piece
    PlotterPath dash;
    const auto closeDash = [&] {
        if (!dash.empty()) emitSolid(dash);
        dash.clear();
    };
    for (std::size_t i = 1; i < path.size(); ++i) {
        const FontPoint a = path[i - 1], b = path[i];
        const double segment = std::hypot(b.x - a.x, b.y - a.y);
        const auto at = [&](double t) {
            return FontPoint{a.x + (b.x - a.x) * t / segment, a.y + (b.y - a.y) * t / segment};
        };
        double t = 0.0;
        while (t < segment) {
            // A dot uses up no length, so t stays put and the next piece starts at the same place.
            if (pattern[piece].drawn && pattern[piece].part == 0.0) {
                closeDash();
                emitSolid({at(t)});
            } else {
                // Goes to the end of the piece or of the segment, whichever comes first. With type
                // 2, a pattern of 100 and a straight path of 120, the dashes are 0 to 50 and 100
                // to 120.
                const double step = std::min(left, segment - t);
                if (pattern[piece].drawn) {
                    if (dash.empty()) dash.push_back(at(t));
                    // When the segment ends first this point is the vertex, so a dash that turns a
                    // corner keeps the corner.
                    dash.push_back(at(t + step));
                }
                t += step;
                left -= step;
                // A remainder this small is rounding; treating the piece as finished avoids a
                // sliver of a dash.
                if (left > 1e-9 * length) continue;
            }
            if (pattern[piece].drawn) closeDash();
            piece = (piece + 1) % pattern.size();
            left = pattern[piece].part * length;
        }
    }
    // Writes the dash that the end of the path cut short.
    closeDash();
}

}  // namespace steptrace::convert
