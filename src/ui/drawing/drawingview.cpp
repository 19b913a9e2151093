// The drawing window's view: painting, placement, zoom and pan.
#include "ui/drawing/drawingview.h"

#include <QElapsedTimer>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QResizeEvent>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace steptrace::ui {

namespace {

const QColor kPaper(0xFF, 0xFF, 0xFF);
const QColor kOutside(0xE8, 0xE8, 0xE8);
const QColor kPreviewDown(0x1F, 0x3B, 0x73);
const QColor kPreviewUp(0x1F, 0x3B, 0x73, 0x60);
const QColor kTrailDown(0xD0, 0x40, 0x2B);
const QColor kTrailUp(0xD0, 0x40, 0x2B, 0x80);
const QColor kSwitchOpen(0x3A, 0x9A, 0x3A);
const QColor kSwitchClosed(0xE0, 0x10, 0x10);
const QColor kHardStop(0x80, 0x80, 0x80);
const QColor kStart(0x20, 0x80, 0x20);
const QColor kDone(0x1F, 0x3B, 0x73, 0x30);
const QColor kTravelToRecord(0xC0, 0x60, 0x00);

constexpr double kMinPixelsPerStep = 1e-4;
constexpr double kMaxPixelsPerStep = 64.0;
constexpr double kFitMargin = 0.05;  // of the view, on each side
// At least this much room, pixels, around the fitted travel area, so that the switches' labels
// show whole: "-X" 22 pixels left of its edge, "+X" 6 pixels right of it, "-Y" 16 pixels under
// its edge; "+Y" over its edge and the caption (6 to 26 pixels from the top) over that.
constexpr double kLabelRoomX = 30;
constexpr double kLabelRoomTop = 44;
constexpr double kLabelRoomBottom = 22;
// An image of the whole has no caption: "+Y" alone needs room over the area.
constexpr double kImageRoomTop = 24;
constexpr double kHeadRadius = 5;  // pixels
constexpr double kTrailWidth = 2;  // pixels
// Beyond a line's half width, what smoothing and the pen's joins may colour, in pixels.
constexpr int kPaintSpill = 3;
// Up to this many preview vertices the lines are smoothed; beyond, plain lines keep a zoom
// step near a tenth of a second on a 65,000-record plot.
constexpr std::size_t kSmoothVertices = 20000;
// The longest polyline of the preview, vertices: drawn in about a millisecond, so that a slice
// of a new picture keeps to its budget.
constexpr qsizetype kMaxRunVertices = 1024;

QPen linePen(const QColor& color, double width, Qt::PenStyle style = Qt::SolidLine) {
    return QPen(color, width, style, Qt::RoundCap, Qt::RoundJoin);
}

// The preview's thin lines: square ends and joins are drawn many times faster than round ones,
// which matters for tens of thousands of pieces.
QPen previewPen(const QColor& color, Qt::PenStyle style) {
    return QPen(color, 1, style, Qt::FlatCap, Qt::BevelJoin);
}

// Whether a slice of a new picture has spent its budget; below 0: no end.
bool outOfTime(const QElapsedTimer& timer, double budgetMs) {
    return budgetMs >= 0 && static_cast<double>(timer.nsecsElapsed()) >= budgetMs * 1e6;
}

// Cuts the path into runs of pieces drawn with the same pen state, in steps.
void splitStrokes(const std::vector<PathVertex>& path, std::vector<QPolygonF>& down,
                  std::vector<QPolygonF>& up) {
    down.clear();
    up.clear();
    for (std::size_t i = 1; i < path.size(); ++i) {
        const PathVertex& from = path[i - 1];
        const PathVertex& to = path[i];
        std::vector<QPolygonF>& runs = to.penDown ? down : up;
        // A piece continues the last run of its kind when that run ended where it begins and
        // is not yet as long as one stroke of a new picture's slice may be.
        const QPointF start(from.x, from.y);
        if (runs.empty() || runs.back().back() != start || runs.back().size() > kMaxRunVertices) {
            runs.push_back(QPolygonF{start});
        }
        runs.back().append(QPointF(to.x, to.y));
    }
}

}  // namespace

DrawingView::DrawingView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DrawingView"));
    // Small enough for the drawing window to fit beside or below the main window on a
    // 1024 x 768 screen.
    setMinimumSize(200, 150);
    setCursor(Qt::OpenHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(
        QStringLiteral("Zoom: the wheel, or + and \u2212. Whole drawing: 0.\n"
                       "Move: drag, or the arrow keys."));
    center_ = QPointF(area_.width / 2.0, area_.height / 2.0);
    // The next slice of a new picture comes once the events waiting have been handled.
    nextSlice_.setSingleShot(true);
    nextSlice_.setInterval(0);
    connect(&nextSlice_, &QTimer::timeout, this, [this] { update(); });
}

void DrawingView::setTravelArea(const PlotterGeometry& geometry) {
    if (geometry == area_) return;
    area_ = geometry;
    previewCacheValid_ = false;
    if (!placedByOperator_) fitToWindow();
    update();
}

void DrawingView::setPreviewPath(const std::vector<PathVertex>& path) {
    previewPath_ = path;
    splitStrokes(path, penDownStrokes_, penUpStrokes_);
    previewVertices_ = path.size();
    previewBounds_ = QRectF();
    if (!path.empty()) {
        auto [minX, maxX] = std::minmax_element(path.begin(), path.end(),
                                                [](auto& a, auto& b) { return a.x < b.x; });
        auto [minY, maxY] = std::minmax_element(path.begin(), path.end(),
                                                [](auto& a, auto& b) { return a.y < b.y; });
        previewBounds_ = QRectF(QPointF(minX->x, minY->y), QPointF(maxX->x, maxY->y));
    }
    previewCacheValid_ = false;
    if (!placedByOperator_) fitToWindow();
    update();
}

void DrawingView::setFromRecord(const std::vector<PathVertex>& done, const QLineF& travel) {
    donePath_ = done;
    std::vector<QPolygonF> up;
    doneStrokes_.clear();
    splitStrokes(done, doneStrokes_, up);
    travel_ = travel;
    previewCacheValid_ = false;
    update();
}

void DrawingView::clearFromRecord() {
    donePath_.clear();
    doneStrokes_.clear();
    travel_.reset();
    previewCacheValid_ = false;
    update();
}

void DrawingView::setColouredPaths(const std::vector<ColouredPath>& paths) {
    colouredStrokes_.clear();
    std::vector<QPolygonF> up;
    for (const ColouredPath& coloured : paths) {
        colouredStrokes_.emplace_back(coloured.colour, std::vector<QPolygonF>{});
        splitStrokes(coloured.path, colouredStrokes_.back().second, up);
    }
    previewCacheValid_ = false;
    update();
}

std::vector<QColor> DrawingView::strokeColours() const {
    std::vector<QColor> colours;
    for (const auto& [colour, strokes] : colouredStrokes_) colours.push_back(colour);
    return colours;
}

void DrawingView::clearTrail() {
    trail_.clear();
    if (!trailCache_.isNull()) trailCache_.fill(Qt::transparent);
    trailChunksDrawn_ = 0;
    if (render_) {
        render_->trail.fill(Qt::transparent);
        render_->chunks = 0;
        keepLastPicture();
    }
    update();
}

void DrawingView::appendTrail(const TrailPoint& point) {
    // A single point draws nothing; each later one adds the piece from the point before.
    if (!trail_.empty()) update(pieceRect(trail_.back(), point));
    trail_.push_back(point);
}

void DrawingView::setHead(const HeadSnapshot& head, bool showSwitches) {
    if (head == head_ && showSwitches == showSwitches_) return;
    // The switches are drawn along the whole travel area; they change seldom.
    const bool switchesChanged =
        showSwitches != showSwitches_ || head.closedSwitches != head_.closedSwitches;
    const QRect before = headRect(head_);
    head_ = head;
    showSwitches_ = showSwitches;
    if (switchesChanged) {
        update();
    } else {
        update(before);
        update(headRect(head_));
    }
}

void DrawingView::setCaption(const QString& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    update(captionRect());
}

QRect DrawingView::pieceRect(const TrailPoint& from, const TrailPoint& to) const {
    const QTransform toWidget = worldToWidget();
    const QRectF piece(toWidget.map(QPointF(from.x, from.y)), toWidget.map(QPointF(to.x, to.y)));
    const int spill = static_cast<int>(std::ceil(kTrailWidth / 2)) + kPaintSpill;
    return piece.normalized().toAlignedRect().adjusted(-spill, -spill, spill, spill) & rect();
}

QRect DrawingView::headRect(const HeadSnapshot& head) const {
    return headRect(head, worldToWidget()) & rect();
}

QRect DrawingView::headRect(const HeadSnapshot& head, const QTransform& toWidget) {
    const QPointF at = toWidget.map(QPointF(head.x, head.y));
    const double reach = kHeadRadius + kTrailWidth / 2 + kPaintSpill;
    return QRectF(at - QPointF(reach, reach), at + QPointF(reach, reach)).toAlignedRect();
}

QRect DrawingView::captionRect() const {
    return QRect(8, 6, std::max(0, width() - 16), 20);
}

QRectF DrawingView::worldBounds() const {
    const double over = kHardStopOvertravel;
    QRectF bounds(QPointF(-over, -over), QPointF(area_.width + over, area_.height + over));
    if (!previewBounds_.isNull()) bounds = bounds.united(previewBounds_);
    return bounds;
}

QRectF DrawingView::drawingBounds() const {
    QRectF bounds = worldBounds();
    for (const TrailPoint& point : trail_) {
        bounds = bounds.united(QRectF(QPointF(point.x, point.y), QSizeF(0, 0)));
    }
    return bounds;
}

QTransform DrawingView::worldToImage(int widthPx) const {
    const QRectF bounds = drawingBounds();
    const double scale = std::max(1.0, widthPx - 2 * kLabelRoomX) / std::max(1.0, bounds.width());
    QTransform transform;
    transform.translate(kLabelRoomX, kImageRoomTop);
    transform.scale(scale, -scale);
    transform.translate(-bounds.left(), -bounds.bottom());
    return transform;
}

QSize DrawingView::renderedSize(int widthPx) const {
    const QRectF bounds = drawingBounds();
    const double scale = std::max(1.0, widthPx - 2 * kLabelRoomX) / std::max(1.0, bounds.width());
    const double height = bounds.height() * scale + kImageRoomTop + kLabelRoomBottom;
    return QSize(widthPx, static_cast<int>(std::lround(height)));
}

QImage DrawingView::renderImage(int widthPx) const {
    QImage image(renderedSize(widthPx), QImage::Format_ARGB32_Premultiplied);
    image.fill(kOutside);
    const QTransform toImage = worldToImage(widthPx);
    QPainter painter(&image);
    paintPreviewLayer(painter, toImage);
    for (std::size_t chunk = 0; chunk < completeChunks(); ++chunk) {
        paintTrail(painter, toImage, chunk * kTrailChunk, (chunk + 1) * kTrailChunk);
    }
    if (!trail_.empty()) {
        paintTrail(painter, toImage, completeChunks() * kTrailChunk, trail_.size() - 1);
    }
    paintSwitchesAndHead(painter, toImage, image.rect());
    return image;
}

// The drawing, the start it is drawn from and the head; the travel area while nothing is drawn.
QRectF DrawingView::fitBounds() const {
    if (previewPath_.empty() && trail_.empty()) return worldBounds();
    double left = area_.startX, right = area_.startX, bottom = area_.startY, top = area_.startY;
    const auto take = [&](double x, double y) {
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
    };
    if (!previewPath_.empty()) {
        take(previewBounds_.left(), previewBounds_.top());
        take(previewBounds_.right(), previewBounds_.bottom());
    }
    for (const TrailPoint& point : trail_) take(point.x, point.y);
    take(head_.x, head_.y);
    return QRectF(QPointF(left, bottom), QPointF(right, top));
}

void DrawingView::fitToWindow() {
    placedByOperator_ = false;
    const QRectF bounds = fitBounds();
    const double usableW = std::max(1.0, width() - 2 * std::max(width() * kFitMargin, kLabelRoomX));
    const double top = std::max(height() * kFitMargin, kLabelRoomTop);
    const double bottom = std::max(height() * kFitMargin, kLabelRoomBottom);
    const double usableH = std::max(1.0, height() - top - bottom);
    pixelsPerStep_ = std::clamp(
        std::min(usableW / std::max(1.0, bounds.width()), usableH / std::max(1.0, bounds.height())),
        kMinPixelsPerStep, kMaxPixelsPerStep);
    // Moved down by half the difference of the two rooms (the widget's y grows downwards,
    // the plotter's upwards).
    center_ = bounds.center() + QPointF(0, (top - bottom) / 2 / pixelsPerStep_);
    placementChanged();
}

void DrawingView::zoomAbout(QPointF widgetPoint, double factor) {
    const QPointF fixed = worldToWidget().inverted().map(widgetPoint);
    pixelsPerStep_ = std::clamp(pixelsPerStep_ * factor, kMinPixelsPerStep, kMaxPixelsPerStep);
    // Keeps the plotter point under `widgetPoint` where it was.
    const QPointF moved = worldToWidget().map(fixed) - widgetPoint;
    center_ += QPointF(moved.x() / pixelsPerStep_, -moved.y() / pixelsPerStep_);
    placedByOperator_ = true;
    placementChanged();
}

void DrawingView::panBy(double widths, double heights) {
    center_ += QPointF(widths * width() / pixelsPerStep_, heights * height() / pixelsPerStep_);
    placedByOperator_ = true;
    placementChanged();
}

QTransform DrawingView::worldToWidget() const {
    QTransform transform;
    transform.translate(width() / 2.0, height() / 2.0);
    transform.scale(pixelsPerStep_, -pixelsPerStep_);
    transform.translate(-center_.x(), -center_.y());
    return transform;
}

void DrawingView::placementChanged() {
    placementDirty_ = true;
    update();
}

void DrawingView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (placedByOperator_) {
        placementChanged();
    } else {
        fitToWindow();
    }
}

void DrawingView::wheelEvent(QWheelEvent* event) {
    const double notches = event->angleDelta().y() / 120.0;
    if (notches != 0) zoomAbout(event->position(), std::pow(1.25, notches));
    event->accept();
}

void DrawingView::keyPressEvent(QKeyEvent* event) {
    const QPointF middle = QRectF(rect()).center();
    switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:  // + without shift on many layouts
            zoomAbout(middle, kZoomStep);
            break;
        case Qt::Key_Minus:
            zoomAbout(middle, 1 / kZoomStep);
            break;
        case Qt::Key_0:
            fitToWindow();
            break;
        case Qt::Key_Left:
            panBy(-kPanStep, 0);
            break;
        case Qt::Key_Right:
            panBy(kPanStep, 0);
            break;
        case Qt::Key_Up:
            panBy(0, kPanStep);
            break;
        case Qt::Key_Down:
            panBy(0, -kPanStep);
            break;
        default:
            return QWidget::keyPressEvent(event);
    }
    event->accept();
}

void DrawingView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    dragging_ = true;
    dragFrom_ = event->position().toPoint();
    setCursor(Qt::ClosedHandCursor);
}

void DrawingView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return QWidget::mouseMoveEvent(event);
    const QPoint to = event->position().toPoint();
    const QPoint moved = to - dragFrom_;
    dragFrom_ = to;
    center_ -= QPointF(moved.x() / pixelsPerStep_, -moved.y() / pixelsPerStep_);
    placedByOperator_ = true;
    placementChanged();
}

void DrawingView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    dragging_ = false;
    setCursor(Qt::OpenHandCursor);
}

void DrawingView::paintEvent(QPaintEvent* event) {
    updateLayers();
    QPainter painter(this);
    const QTransform toWidget = worldToWidget();
    if (render_) {
        paintLastPicture(painter, event->rect());
        nextSlice_.start();
    } else {
        // Only the exposed pixels of the layers are copied: at a refresh during a run, the few
        // around the new pieces of the trail and the head.
        const qreal ratio = devicePixelRatioF();
        for (const QRect& exposed : event->region()) {
            const QRectF source(QPointF(exposed.topLeft()) * ratio, QSizeF(exposed.size()) * ratio);
            painter.drawPixmap(QRectF(exposed), previewCache_, source);
            painter.drawPixmap(QRectF(exposed), trailCache_, source);
        }
    }
    if (!trail_.empty())
        paintTrail(painter, toWidget, trailChunksDrawn_ * kTrailChunk, trail_.size() - 1);
    paintLiveLayer(painter, toWidget, event->rect());
}

// While a new picture is under way: the last whole one, moved and scaled to where the view
// now shows it. Rough at the edges and when zoomed in, for the few frames until the new one.
// One opaque pixmap drawn without smoothing: a scaled copy of a few milliseconds whatever the
// plot's size.
void DrawingView::paintLastPicture(QPainter& painter, const QRect& exposed) const {
    painter.fillRect(exposed, kOutside);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setTransform(cacheToWidget_.inverted() * worldToWidget());
    painter.drawPixmap(0, 0, lastPicture_);
    painter.restore();
}

// The preview layer with the trail's complete chunks over it, as one pixmap to move and scale.
void DrawingView::keepLastPicture() {
    lastPicture_ = previewCache_.copy();
    QPainter painter(&lastPicture_);
    painter.drawPixmap(0, 0, trailCache_);
}

// Brings the cached layers up to date: a new picture after a change of preview or placement,
// and the trail's chunks completed since the last repaint. The trail of a run of hours has
// hundreds of thousands of points; adding only the new chunks keeps a repaint's cost the same
// at any length.
void DrawingView::updateLayers() {
    const QSize pixels = (render_ ? render_->preview : previewCache_).size();
    if (!previewCacheValid_ || placementDirty_ || pixels != size() * devicePixelRatioF()) {
        startRender();
        // A zoom, pan or resize only moves the last picture in the repaint it asks for: the
        // slices follow from the event loop, so a step costs one copy, and steps that come
        // faster than the slices move the copy without painting slices that no one sees.
        if (previewCacheValid_ && sliceBudgetMs_ >= 0) return;
    }
    if (render_) {
        // The first picture, or one of a new preview, is painted whole: the last one shows
        // something else.
        if (!paintSlice(*render_, previewCacheValid_ ? sliceBudgetMs_ : -1)) return;
        previewCache_ = std::move(render_->preview);
        trailCache_ = std::move(render_->trail);
        cacheToWidget_ = render_->toWidget;
        trailChunksDrawn_ = render_->chunks;
        render_.reset();
        previewCacheValid_ = true;
        update();
    }
    if (trailChunksDrawn_ < completeChunks()) {
        QPainter trailPainter(&trailCache_);
        for (; trailChunksDrawn_ < completeChunks(); ++trailChunksDrawn_) {
            paintTrail(trailPainter, cacheToWidget_, trailChunksDrawn_ * kTrailChunk,
                       (trailChunksDrawn_ + 1) * kTrailChunk);
        }
    }
}

// A new picture at the view's placement. The last whole one is kept as one pixmap for the
// repaints until then; a render started over one under way reuses its pixmaps.
void DrawingView::startRender() {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = size() * ratio;
    if (!render_ && previewCacheValid_) keepLastPicture();
    Render render;
    if (render_ && render_->preview.size() == pixels) {
        render.preview = std::move(render_->preview);
        render.trail = std::move(render_->trail);
    } else {
        render.preview = QPixmap(pixels);
        render.preview.setDevicePixelRatio(ratio);
        render.trail = QPixmap(pixels);
        render.trail.setDevicePixelRatio(ratio);
    }
    render.trail.fill(Qt::transparent);
    render.toWidget = worldToWidget();
    render_ = std::move(render);
    placementDirty_ = false;
}

// One paint of everything, cut where the time runs out: the ground, the preview's strokes
// batch by batch, the markers, then the trail's complete chunks. A slice sets the painter up
// as the paint in one go does, so the pieces add up to the same pixels. A budget below 0 has
// no end.
bool DrawingView::paintSlice(Render& render, double budgetMs) const {
    QElapsedTimer timer;
    timer.start();
    {
        QPainter painter(&render.preview);
        painter.setRenderHint(QPainter::Antialiasing, previewVertices_ <= kSmoothVertices);
        if (!render.groundDone) {
            paintGround(painter, render.toWidget);
            render.groundDone = true;
        }
        if (!paintStrokes(painter, render, timer, budgetMs)) return false;
        if (!render.markersDone) {
            paintMarkers(painter, render.toWidget);
            render.markersDone = true;
        }
    }
    QPainter trailPainter(&render.trail);
    while (render.chunks < completeChunks()) {
        paintTrail(trailPainter, render.toWidget, render.chunks * kTrailChunk,
                   (render.chunks + 1) * kTrailChunk);
        ++render.chunks;
        if (outOfTime(timer, budgetMs)) return false;
    }
    return true;
}

// The preview's strokes from the first not yet painted on; false when the time ran out.
bool DrawingView::paintStrokes(QPainter& painter, Render& render, const QElapsedTimer& timer,
                               double budgetMs) const {
    std::size_t first = 0;  // the index of the batch's first stroke over all batches
    for (const StrokeBatch& batch : previewBatches()) {
        const std::size_t end = first + batch.runs->size();
        if (render.stroke < end) painter.setPen(batch.pen);
        while (render.stroke < end) {
            painter.drawPolyline(render.toWidget.map((*batch.runs)[render.stroke - first]));
            ++render.stroke;
            if (outOfTime(timer, budgetMs)) return false;
        }
        first = end;
    }
    return true;
}

// The paper and the hard stops.
void DrawingView::paintGround(QPainter& painter, const QTransform& toWidget) const {
    painter.fillRect(QRect(0, 0, painter.device()->width(), painter.device()->height()), kOutside);
    painter.fillRect(toWidget.mapRect(QRectF(0, 0, area_.width, area_.height)), kPaper);
    const double over = kHardStopOvertravel;
    painter.setPen(linePen(kHardStop, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(toWidget.mapRect(
        QRectF(QPointF(-over, -over), QPointF(area_.width + over, area_.height + over))));
}

// The pen-up travel dashed, the drawn lines (in their colours where they have any), and
// before a start from a record what comes before it, faded.
std::vector<DrawingView::StrokeBatch> DrawingView::previewBatches() const {
    std::vector<StrokeBatch> batches{{&penUpStrokes_, previewPen(kPreviewUp, Qt::DashLine)}};
    // Round caps, so that a dot (a pen-down piece of length 0) shows.
    QPen strokes = previewPen(kPreviewDown, Qt::SolidLine);
    strokes.setCapStyle(Qt::RoundCap);
    if (colouredStrokes_.empty()) batches.push_back({&penDownStrokes_, strokes});
    for (const auto& [colour, runs] : colouredStrokes_) {
        strokes.setColor(colour);
        batches.push_back({&runs, strokes});
    }
    if (travel_) {
        QPen faded = previewPen(kDone, Qt::SolidLine);
        faded.setCapStyle(Qt::RoundCap);
        batches.push_back({&doneStrokes_, faded});
    }
    return batches;
}

// The travel to a start record, dashed, and the start.
void DrawingView::paintMarkers(QPainter& painter, const QTransform& toWidget) const {
    if (travel_) {
        painter.setPen(linePen(kTravelToRecord, 1.5, Qt::DashLine));
        painter.drawLine(toWidget.map(*travel_));
    }
    const QPointF start = toWidget.map(QPointF(area_.startX, area_.startY));
    painter.setPen(linePen(kStart, 1.5));
    painter.drawLine(start + QPointF(-7, 0), start + QPointF(7, 0));
    painter.drawLine(start + QPointF(0, -7), start + QPointF(0, 7));
    painter.drawRect(QRectF(start - QPointF(4, 4), QSizeF(8, 8)));
}

// The whole preview layer in one go, for an image of the whole drawing.
void DrawingView::paintPreviewLayer(QPainter& painter, const QTransform& toWidget) const {
    painter.setRenderHint(QPainter::Antialiasing, previewVertices_ <= kSmoothVertices);
    paintGround(painter, toWidget);
    for (const StrokeBatch& batch : previewBatches()) {
        painter.setPen(batch.pen);
        for (const QPolygonF& run : *batch.runs) painter.drawPolyline(toWidget.map(run));
    }
    paintMarkers(painter, toWidget);
}

std::size_t DrawingView::completeChunks() const {
    return trail_.empty() ? 0 : (trail_.size() - 1) / kTrailChunk;
}

// The trail's pieces from point `from` to point `to`, in runs of one pen state, each a single
// polyline; the piece ending at a point has that point's pen.
void DrawingView::paintTrail(QPainter& painter, const QTransform& toWidget, std::size_t from,
                             std::size_t to) const {
    painter.setRenderHint(QPainter::Antialiasing, true);
    std::size_t begin = from;
    while (begin < to) {
        const bool penDown = trail_[begin + 1].penDown;
        std::size_t end = begin + 1;
        while (end < to && trail_[end + 1].penDown == penDown) ++end;
        QPolygonF run;
        run.reserve(static_cast<qsizetype>(end - begin + 1));
        for (std::size_t i = begin; i <= end; ++i) {
            run.append(toWidget.map(QPointF(trail_[i].x, trail_[i].y)));
        }
        painter.setPen(
            penDown ? QPen(kTrailDown, kTrailWidth, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin)
                    : previewPen(kTrailUp, Qt::DashLine));
        painter.drawPolyline(run);
        begin = end;
    }
}

// The switches' state, the head and the caption, those that reach into `exposed`.
void DrawingView::paintLiveLayer(QPainter& painter, const QTransform& toWidget,
                                 const QRect& exposed) const {
    paintSwitchesAndHead(painter, toWidget, exposed);
    if (!caption_.isEmpty() && exposed.intersects(captionRect())) {
        painter.setPen(Qt::black);
        painter.drawText(captionRect(), Qt::AlignLeft | Qt::AlignVCenter, shownCaption());
    }
}

QString DrawingView::shownCaption() const {
    return fontMetrics().elidedText(caption_, Qt::ElideMiddle, captionRect().width());
}

// Over a shortened caption the tip is the caption whole; elsewhere the view's own.
bool DrawingView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (captionRect().contains(help->pos()) && shownCaption() != caption_) {
            QToolTip::showText(help->globalPos(), caption_, this, captionRect());
            return true;
        }
    }
    return QWidget::event(event);
}

void DrawingView::paintSwitchesAndHead(QPainter& painter, const QTransform& toWidget,
                                       const QRect& exposed) const {
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double w = area_.width;
    const double h = area_.height;
    struct Edge {
        PlotterSwitch which;
        QLineF line;  // steps
        const char* name;
        QPointF labelOffset;  // pixels
    };
    const Edge edges[] = {
        {kSwitchMinusX, QLineF(0, 0, 0, h), "-X", {-22, 0}},
        {kSwitchPlusX, QLineF(w, 0, w, h), "+X", {6, 0}},
        {kSwitchMinusY, QLineF(0, 0, w, 0), "-Y", {0, 16}},
        {kSwitchPlusY, QLineF(0, h, w, h), "+Y", {0, -6}},
    };
    for (const Edge& edge : edges) {
        const bool closed = showSwitches_ && (head_.closedSwitches & edge.which) != 0;
        const QColor color = closed ? kSwitchClosed : kSwitchOpen;
        painter.setPen(linePen(color, closed ? 4 : 2));
        const QLineF line = toWidget.map(edge.line);
        painter.drawLine(line);
        // Laying out text costs more than the rest of a refresh: labels out of reach are left.
        const QPointF label = line.center() + edge.labelOffset;
        if (!exposed.intersects(QRectF(label - QPointF(0, 20), QSizeF(40, 30)).toAlignedRect())) {
            continue;
        }
        painter.setPen(color);
        painter.drawText(label, QString::fromLatin1(edge.name));
    }

    if (exposed.intersects(headRect(head_, toWidget))) {
        const QPointF head = toWidget.map(QPointF(head_.x, head_.y));
        painter.setPen(linePen(kTrailDown, kTrailWidth));
        painter.setBrush(head_.penDown ? QBrush(kTrailDown) : QBrush(Qt::NoBrush));
        painter.drawEllipse(head, kHeadRadius, kHeadRadius);
        painter.setBrush(Qt::NoBrush);
    }
}

}  // namespace steptrace::ui
