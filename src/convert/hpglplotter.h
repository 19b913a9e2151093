// The state of an HPGL plotter as the reader follows a file: the pen, its position in plotter
// units, the pen chosen, P1/P2 and user scaling, the line type, and the drawn paths.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "convert/geometry.h"
#include "convert/hpgllabel.h"

namespace steptrace::convert {

class HpglPlotter {
public:
    explicit HpglPlotter(double tolerance_mm) : tolerance_mm_(tolerance_mm) {}

    // IN: the pen up at (0, 0), absolute moves, default P1/P2 and the DF defaults.
    void initialize();
    // DF: absolute moves, solid lines, no user scaling.
    void setDefaults();

    void setPen(bool down);
    // SP n: each pen is a layer, "pen<n>"; a change of pen ends the path.
    void selectPen(std::int64_t pen);
    void setRelative(bool relative) { relative_ = relative; }
    bool relative() const { return relative_; }
    // PU/PD/PA/PR coordinates, in user units (plotter units without SC).
    void moveTo(double x, double y);

    // IP: no values for the default, two to move P1 (P2 follows), four for both.
    void setScalingPoints(const std::vector<double>& values);
    // SC: none to stop scaling; xmin, xmax, ymin, ymax[, type[, left, bottom]].
    void setScale(const std::vector<double>& values);
    // LT: none for solid lines; a pattern -6..6 and its length in percent of P1-P2.
    void setLineType(const std::vector<double>& values);

    // CI, AA/AR: a full circle around the pen, and an arc around a centre (absolute or
    // relative); the chord angle in degrees, or none for one within the tolerance.
    void circle(double radius, std::optional<double> chord_deg);
    void arc(double centreX, double centreY, double sweep_deg, std::optional<double> chord_deg);
    // XT/YT with TL: a tick mark across the pen's position.
    void tick(bool alongY, double positive_percent, double negative_percent);

    // Strokes laid out from the pen (labels, user characters), drawn pen down; the pen then
    // stands at `end`.
    void drawStrokes(const LaidOut& laidOut);

    // Checks that `paths` and `points` more stay within the drawing's bounds (kMaxDrawingPaths,
    // kMaxDrawingPoints), the points of the path being drawn included; throws std::domain_error
    // when they would not. Called before the points are made.
    void spend(std::size_t paths, std::size_t points) const;

    FontPoint position() const { return position_; }
    // P2 - P1, for sizes and directions given in percent of it.
    std::array<double, 2> span() const { return {p2_[0] - p1_[0], p2_[1] - p1_[1]}; }

    // The drawn paths in mm, Y up, from HPGL's (0, 0).
    DrawingMm finish();

private:
    // User units to plotter units, and the size of one user unit along each axis.
    FontPoint toPlotter(double x, double y) const;
    std::array<double, 2> unitSize() const;
    void endPath();
    // One finished pen-down path in plotter units, without repeated points: a dot if it stands
    // still and `dotWhenStill`, dashed by the line type if `dashed`, then to mm.
    void emit(const PlotterPath& path, bool dotWhenStill, bool dashed);
    void emitDashed(const PlotterPath& path);
    void emitSolid(const PlotterPath& path);
    // A whole figure (circle, tick) drawn pen down, in the line type when `dashed`; the pen's
    // own state is kept.
    void drawFigure(const PlotterPath& path, bool dashed);
    // Chords of an arc of `radius` user units: the given angle, or the tolerance's.
    int chordCount(double radius, double sweep_deg, std::optional<double> chord_deg) const;

    struct Scale {
        double xMin, xMax, yMin, yMax;
        int type;
        double left, bottom;  // isotropic: where the drawing sits in the spare room, percent
    };

    double tolerance_mm_;
    DrawingMm drawing_;
    PlotterPath path_;
    bool pathIsDot_ = false;  // the path was begun by lowering the pen
    bool penDown_ = false;
    bool relative_ = false;
    std::int64_t pen_ = 1;
    FontPoint position_;
    std::array<double, 2> p1_{}, p2_{};
    std::optional<Scale> scale_;
    int lineType_ = 0;
    bool solid_ = true;
    double patternPercent_ = 4.0;
    std::size_t pathsMade_ = 0, pointsMade_ = 0;  // in drawing_
};

}  // namespace steptrace::convert
