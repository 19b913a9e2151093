// The drawing window's view: the travel area with its switches, the preview of the loaded plot,
// the path of the run so far and the head, in plotter steps with +Y up.
//
// The view only paints what it is given; the window hands it a new snapshot of the plotter at
// its refresh rate. The preview layer (area, switches, start, preview path) is painted once
// into a pixmap and reused until the preview or the view's placement changes, the run's trail
// into a second one a chunk of points at a time, and a refresh repaints only the pixels that the
// new pieces and the head's move touch: a repaint holds the ticks back for as short a time as it
// can.
//
// A zoom, a pan or a resize paints both layers anew at the new placement in slices of a few
// milliseconds, one per repaint, from the repaint after the one the change asks for; until the
// last slice the last whole picture, kept as one opaque pixmap, shows moved and scaled to the
// new placement. A step thus costs one copy of a pixmap whatever the plot's size. The slices
// draw exactly what one paint of everything would, in the same order, so the picture that
// follows is the same to the pixel. A new preview, or the first picture, is painted whole at
// once.
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QLineF>
#include <QPen>
#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QPolygonF>
#include <QString>
#include <QTimer>
#include <QTransform>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "plotter/pathrecorder.h"
#include "plotter/plottermodel.h"

class QPainter;

namespace steptrace::ui {

// One sample of the head during a run.
struct TrailPoint {
    std::int32_t x, y;  // steps
    bool penDown;       // the pen while the head came here from the sample before

    bool operator==(const TrailPoint&) const = default;
};

// The plotter as the view shows it at one refresh.
struct HeadSnapshot {
    std::int32_t x = 0;  // steps
    std::int32_t y = 0;
    bool penDown = false;
    std::uint8_t closedSwitches = 0;  // PlotterSwitch bits; shown only for the simulated plotter

    bool operator==(const HeadSnapshot&) const = default;
};

class DrawingView : public QWidget {
    Q_OBJECT
public:
    explicit DrawingView(QWidget* parent = nullptr);

    // The travel area and start; the view fits itself again unless the operator moved it.
    void setTravelArea(const PlotterGeometry& geometry);
    // The preview path (empty: none), as the twin drew it.
    void setPreviewPath(const std::vector<PathVertex>& path);
    const std::vector<PathVertex>& previewPath() const { return previewPath_; }
    // A start from a record in view: `done` (what the plot drew before the record) faded,
    // and the pen-up travel to the record dashed in a colour of its own.
    void setFromRecord(const std::vector<PathVertex>& done, const QLineF& travel);
    void clearFromRecord();
    const std::optional<QLineF>& travelLine() const { return travel_; }
    const std::vector<PathVertex>& donePath() const { return donePath_; }
    // Drawn lines in colours of their own, each with its path from the same start; when there
    // are any, they are drawn in place of the preview path's drawn lines (its travel stays).
    struct ColouredPath {
        QColor colour;
        std::vector<PathVertex> path;
    };
    void setColouredPaths(const std::vector<ColouredPath>& paths);
    // The colours of the drawn lines on show, in drawing order; empty: the preview's own.
    std::vector<QColor> strokeColours() const;
    const PlotterGeometry& travelArea() const { return area_; }
    // The run's trail: samples of the head, the first where the run began.
    void clearTrail();
    void appendTrail(const TrailPoint& point);
    const std::vector<TrailPoint>& trail() const { return trail_; }
    void setHead(const HeadSnapshot& head, bool showSwitches);
    // A line of text in the view's corner: what the path is, whether the preview is ready.
    void setCaption(const QString& caption);

    // Shows the whole travel area and preview.
    void fitToWindow();
    // Zooms by `factor` about a point of the widget.
    void zoomAbout(QPointF widgetPoint, double factor);
    // Moves what the view shows by a part of its width and height: (1, 0) shows what lies a
    // full width to the right.
    void panBy(double widths, double heights);
    // Plotter steps to widget pixels.
    QTransform worldToWidget() const;
    // The whole drawing, whatever the view shows: the travel area with its hard stops and
    // switches, the preview, the trail and the head, `widthPx` wide with the height its aspect
    // gives.
    QImage renderImage(int widthPx) const;
    QSize renderedSize(int widthPx) const;

    // A zoom, pan or resize is still being painted: the view shows the last whole picture
    // moved and scaled until then.
    bool renderPending() const { return render_.has_value() || placementDirty_; }
    // How long one repaint may spend on painting the layers anew, ms; 0: one stroke a repaint.
    void setSliceBudgetMs(double ms) { sliceBudgetMs_ = ms; }
    // The points of the trail the cache draws as one piece; the last, unfinished chunk is drawn
    // at every repaint.
    static constexpr std::size_t kTrailChunk = 256;

    // The keys' share of a view's size per arrow press, and the zoom of one + or − press.
    static constexpr double kPanStep = 0.1;
    static constexpr double kZoomStep = 1.25;

    const std::vector<QPolygonF>& previewStrokes(bool penDown) const {
        return penDown ? penDownStrokes_ : penUpStrokes_;
    }
    const QString& caption() const { return caption_; }
    // The caption as the view shows it: shortened in the middle where the view is too narrow,
    // the whole caption then in the tip over it.
    QString shownCaption() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The layers painted anew at one placement, a slice at a time.
    struct Render {
        QTransform toWidget;
        QPixmap preview;
        QPixmap trail;
        bool groundDone = false;
        std::size_t stroke = 0;  // the preview strokes painted, over all batches
        bool markersDone = false;
        std::size_t chunks = 0;  // the trail chunks painted
    };
    // Preview strokes drawn with one pen, in drawing order.
    struct StrokeBatch {
        const std::vector<QPolygonF>* runs;
        QPen pen;
    };
    void updateLayers();
    void startRender();
    // Paints on until the render is done (true) or `budgetMs` is spent.
    bool paintSlice(Render& render, double budgetMs) const;
    bool paintStrokes(QPainter& painter, Render& render, const QElapsedTimer& timer,
                      double budgetMs) const;
    void paintGround(QPainter& painter, const QTransform& toWidget) const;
    std::vector<StrokeBatch> previewBatches() const;
    void paintMarkers(QPainter& painter, const QTransform& toWidget) const;
    void paintPreviewLayer(QPainter& painter, const QTransform& toWidget) const;
    std::size_t completeChunks() const;
    // The trail's pieces from point `from` to point `to`.
    void paintTrail(QPainter& painter, const QTransform& toWidget, std::size_t from,
                    std::size_t to) const;
    void paintLastPicture(QPainter& painter, const QRect& exposed) const;
    void keepLastPicture();
    void paintLiveLayer(QPainter& painter, const QTransform& toWidget, const QRect& exposed) const;
    void paintSwitchesAndHead(QPainter& painter, const QTransform& toWidget,
                              const QRect& exposed) const;
    // The pixels a piece of the trail or the head covers, pen and smoothing included.
    QRect pieceRect(const TrailPoint& from, const TrailPoint& to) const;
    QRect headRect(const HeadSnapshot& head) const;
    static QRect headRect(const HeadSnapshot& head, const QTransform& toWidget);
    QRect captionRect() const;
    QRectF worldBounds() const;
    // What "Fit to window" shows.
    QRectF fitBounds() const;
    // The drawing an image of the whole takes in: worldBounds() and the trail.
    QRectF drawingBounds() const;
    QTransform worldToImage(int widthPx) const;
    void placementChanged();

    PlotterGeometry area_;
    std::vector<PathVertex> previewPath_;    // what the preview strokes were made from
    std::vector<QPolygonF> penDownStrokes_;  // runs of drawn pieces, in steps
    std::vector<QPolygonF> penUpStrokes_;    // runs of travel pieces
    // Drawn lines in colour, in place of penDownStrokes_ when not empty.
    std::vector<std::pair<QColor, std::vector<QPolygonF>>> colouredStrokes_;
    QRectF previewBounds_;              // steps; empty without a preview
    std::vector<PathVertex> donePath_;  // faded: drawn before a start from a record
    std::vector<QPolygonF> doneStrokes_;
    std::optional<QLineF> travel_;  // steps; the travel of a start from a record
    std::size_t previewVertices_ = 0;
    std::vector<TrailPoint> trail_;
    HeadSnapshot head_;
    bool showSwitches_ = false;
    QString caption_;

    double pixelsPerStep_ = 0.1;
    QPointF center_;                 // the point of the plotter at the widget's centre, in steps
    bool placedByOperator_ = false;  // zoomed or panned: no fitting by itself any more
    QPoint dragFrom_;
    bool dragging_ = false;

    // The last whole picture: the preview layer, the trail's complete chunks over a transparent
    // ground, and the placement both were painted at.
    QPixmap previewCache_;
    QPixmap trailCache_;
    QTransform cacheToWidget_;
    QPixmap lastPicture_;  // opaque: both caches as they were when a new picture was started
    std::size_t trailChunksDrawn_ = 0;
    bool previewCacheValid_ = false;  // false: the next picture is painted whole at once
    bool placementDirty_ = false;     // the placement moved since the last whole picture
    std::optional<Render> render_;    // a new picture under way
    double sliceBudgetMs_ = 8;        // half a frame, so that the repaint keeps to one
    QTimer nextSlice_;
};

}  // namespace steptrace::ui
