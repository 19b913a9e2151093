// The SVG adapter: Qt SVG renders the document into a paint device that records, instead of
// pixels, every path the painter is given, mapped by the painter's transform.
//
// Qt SVG resolves what matters: styles and classes, groups and nested transforms, `use`,
// shapes, arcs, and elements that are not shown (display:none). What remains here is to
// keep only paths that are stroked or filled, and to turn user units into millimetres,
// which Qt would do at 90 px per inch rather than the 96 of CSS.
#include "convert/qt/svgreader.h"

#include <QFile>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <algorithm>
#include <optional>
#include <vector>

#include "convert/converterror.h"
#include "convert/flatten.h"
#include "convert/pageclip.h"
#include "convert/reach.h"
#include "text/messages.h"

namespace steptrace::convert {

namespace {

constexpr double kMmPerPx = 25.4 / 96.0;

// The painter's paths in user units, in drawing order.
class RecordingEngine final : public QPaintEngine {
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& state) override {
        if (state.state() & DirtyTransform) transform_ = state.transform();
        if (state.state() & DirtyPen) pen_ = state.pen();
        if (state.state() & DirtyBrush) brush_ = state.brush();
    }

    void drawPath(const QPainterPath& path) override {
        const bool stroked = pen_.style() != Qt::NoPen && pen_.brush().style() != Qt::NoBrush;
        const bool filled = brush_.style() != Qt::NoBrush;
        if (!stroked && !filled) return;
        // A shape both filled and stroked may come as two calls with the same outline.
        QPainterPath mapped = transform_.map(path);
        // The layer is the stroke's colour, else the fill's (the fill is painted first).
        const std::string colour = (stroked ? pen_.color() : brush_.color()).name().toStdString();
        if (paths_.empty() || !(paths_.back() == mapped)) {
            paths_.push_back(std::move(mapped));
            colours_.push_back(colour);
        } else if (stroked) {
            colours_.back() = colour;
        }
    }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        QPainterPath path;
        path.addPolygon(QPolygonF(QList<QPointF>(points, points + count)));
        if (mode != PolylineMode) path.closeSubpath();
        drawPath(path);
    }

    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}

    const std::vector<QPainterPath>& paths() const { return paths_; }
    const std::vector<std::string>& colours() const { return colours_; }

private:
    QTransform transform_;
    QPen pen_;
    QBrush brush_;
    std::vector<QPainterPath> paths_;
    std::vector<std::string> colours_;  // "#rrggbb" of each path
};

class RecordingDevice final : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &engine_; }
    const RecordingEngine& engine() const { return engine_; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDepth:
                return 32;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return static_cast<int>(devicePixelRatioFScale());
            default:
                return 100000;
        }
    }

private:
    mutable RecordingEngine engine_;
};

// A length attribute in millimetres; none for a missing, relative (%) or unknown one.
std::optional<double> lengthMm(QStringView text) {
    static const std::pair<const char*, double> kUnits[] = {{"mm", 1.0},      {"cm", 10.0},
                                                            {"in", 25.4},     {"pt", 25.4 / 72},
                                                            {"pc", 25.4 / 6}, {"px", kMmPerPx}};
    const QString trimmed = text.trimmed().toString();
    if (trimmed.isEmpty()) return std::nullopt;
    double factor = kMmPerPx;
    QString number = trimmed;
    for (const auto& [unit, mm] : kUnits) {
        if (trimmed.endsWith(QLatin1String(unit))) {
            factor = mm;
            number.chop(2);
            break;
        }
    }
    bool ok = false;
    const double value = number.trimmed().toDouble(&ok);
    if (!ok || value <= 0.0) return std::nullopt;
    return value * factor;
}

// A presentation property: from the style attribute, else the attribute of that name.
QString property(const QXmlStreamAttributes& attributes, QLatin1String name) {
    for (const QString& declaration : attributes.value("style").toString().split(';')) {
        const qsizetype colon = declaration.indexOf(':');
        if (colon > 0 && declaration.left(colon).trimmed() == name)
            return declaration.mid(colon + 1).trimmed();
    }
    return attributes.value(name).toString().trimmed();
}

// What Qt SVG draws otherwise than a renderer draws it (or not at all) is refused in one line
// that names it, rather than plotted wrongly: nested viewports, symbols, switches, clipping,
// masks, markers, patterns, dashes, invisible elements and lengths in units inside elements.
void refuseWhatQtMisdraws(const QXmlStreamReader& xml, const std::string& path) {
    const auto refuse = [&](const QString& what) {
        throw ConvertError(messages::svgNotDrawn(path, xml.lineNumber(), what.toStdString()));
    };
    for (const char* element :
         {"svg", "symbol", "switch", "clipPath", "mask", "marker", "pattern"}) {
        if (xml.name() == QLatin1String(element)) refuse("<" + QString::fromLatin1(element) + ">");
    }
    const QXmlStreamAttributes attributes = xml.attributes();
    const QString tag = "<" + xml.name().toString() + "> with ";
    if (attributes.hasAttribute("systemLanguage")) refuse(tag + "systemLanguage");
    const QString dashes = property(attributes, QLatin1String("stroke-dasharray"));
    if (!dashes.isEmpty() && dashes != QLatin1String("none")) refuse(tag + "stroke-dasharray");
    const QString visibility = property(attributes, QLatin1String("visibility"));
    if (visibility == QLatin1String("hidden") || visibility == QLatin1String("collapse"))
        refuse(tag + "visibility " + visibility);
    const QString opacity = property(attributes, QLatin1String("opacity"));
    if (!opacity.isEmpty() && opacity.toDouble() <= 0.0) refuse(tag + "opacity " + opacity);
    for (const char* paint : {"fill", "stroke"}) {
        if (property(attributes, QLatin1String(paint)) == QLatin1String("transparent"))
            refuse(tag + QString::fromLatin1(paint) + " transparent");
    }
    for (const char* length :
         {"x", "y", "width", "height", "cx", "cy", "r", "rx", "ry", "x1", "y1", "x2", "y2"}) {
        const QString value = attributes.value(QLatin1String(length)).toString().trimmed();
        if (value.isEmpty() || value.endsWith(QLatin1String("px"))) continue;
        if (value.back().isLetter() || value.back() == '%')
            refuse(tag + QString::fromLatin1(length) + "=\"" + value + "\"");
    }
}

// The root element's page size and viewBox, read once over the whole file so that an XML
// error is reported with its line before Qt SVG sees it.
struct Page {
    std::optional<double> width_mm, height_mm;
    std::optional<QRectF> viewBox;
    QString preserveAspectRatio;  // of the root; empty means "xMidYMid meet"
};

// How the viewBox sits in a page of another aspect ratio ("xMidYMid meet" unless told): one
// scale for both axes, the smaller ("meet") or the larger ("slice"), and the viewBox aligned
// at the page's minimum, middle or maximum of each axis; "none" stretches each axis.
struct AspectFit {
    bool stretch = false;
    bool slice = false;
    double alignX = 0.5, alignY = 0.5;  // 0: min, 0.5: mid, 1: max
};

AspectFit aspectFitOf(const QString& text) {
    AspectFit fit;
    const QStringList words = text.simplified().split(' ', Qt::SkipEmptyParts);
    if (words.isEmpty()) return fit;
    const QString& align = words.front();
    if (align == QLatin1String("none")) {
        fit.stretch = true;
        return fit;
    }
    const auto part = [&](qsizetype at) {
        const QString name = align.mid(at, 3);
        return name == QLatin1String("Min") ? 0.0 : name == QLatin1String("Max") ? 1.0 : 0.5;
    };
    if (align.size() == 8) {
        fit.alignX = part(1);
        fit.alignY = part(5);
    }
    fit.slice = words.size() > 1 && words[1] == QLatin1String("slice");
    return fit;
}

Page readPage(const QByteArray& bytes, const std::string& path) {
    QXmlStreamReader xml(bytes);
    Page page;
    bool root = true;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        if (!root) {
            refuseWhatQtMisdraws(xml, path);
            continue;
        }
        root = false;
        if (xml.name() != QLatin1String("svg")) {
            throw ConvertError(messages::malformedDrawing(
                path, xml.lineNumber(),
                "the root element is <" + xml.name().toString().toStdString() + ">, not <svg>"));
        }
        const QXmlStreamAttributes attributes = xml.attributes();
        page.width_mm = lengthMm(attributes.value("width"));
        page.height_mm = lengthMm(attributes.value("height"));
        const QStringList box =
            attributes.value("viewBox").toString().simplified().replace(',', ' ').split(
                ' ', Qt::SkipEmptyParts);
        page.preserveAspectRatio = attributes.value("preserveAspectRatio").toString();
        if (box.size() == 4 && box[2].toDouble() > 0 && box[3].toDouble() > 0) {
            page.viewBox =
                QRectF(box[0].toDouble(), box[1].toDouble(), box[2].toDouble(), box[3].toDouble());
        }
    }
    if (xml.hasError()) {
        throw ConvertError(
            messages::malformedDrawing(path, xml.lineNumber(), xml.errorString().toStdString()));
    }
    if (root) throw ConvertError(messages::malformedDrawing(path, 1, "no <svg> element"));
    return page;
}

// Qt SVG reports what it cannot render as warnings; the first one is kept for the message.
class SvgWarnings {
public:
    SvgWarnings() : previous_(qInstallMessageHandler(&SvgWarnings::keep)) { first().clear(); }
    ~SvgWarnings() { qInstallMessageHandler(previous_); }
    static QString& first() {
        static QString text;
        return text;
    }

private:
    static void keep(QtMsgType, const QMessageLogContext&, const QString& message) {
        if (first().isEmpty()) first() = message;
    }
    QtMessageHandler previous_;
};

// Every curve lies within the hull of its control points, so their extent bounds the drawing's.
// It is checked against a plot's reach before any curve is flattened (a huge curve would be
// cut into a great many pieces), and a fit's factor makes the tolerance one of the plotted size.
template <typename ToMm>
double flatteningTolerance(const std::vector<QPainterPath>& paths, const ToMm& toMm,
                           std::optional<double> pageHeight_mm, const ConvertOptions& options) {
    ExtentMm extent;
    for (const QPainterPath& painted : paths) {
        for (int i = 0; i < painted.elementCount(); ++i) {
            const PointMm p = toMm(painted.elementAt(i));
            if (extent.empty) extent = {p.x_mm, p.y_mm, p.x_mm, p.y_mm, false};
            extent.minX_mm = std::min(extent.minX_mm, p.x_mm);
            extent.maxX_mm = std::max(extent.maxX_mm, p.x_mm);
            extent.minY_mm = std::min(extent.minY_mm, p.y_mm);
            extent.maxY_mm = std::max(extent.maxY_mm, p.y_mm);
        }
    }
    if (extent.empty) return options.tolerance_mm;
    if (options.fit_mm) {
        const double factor = fitFactor(extent, *options.fit_mm);
        return factor > 0.0 ? options.tolerance_mm / factor : options.tolerance_mm;
    }
    const double bottom_mm = pageHeight_mm ? -*pageHeight_mm : extent.minY_mm;
    extent.minY_mm -= bottom_mm;
    extent.maxY_mm -= bottom_mm;
    checkReach(extent, options.steps_per_mm);
    return options.tolerance_mm;
}

}  // namespace

DrawingMm readSvg(const std::string& path, const ConvertOptions& options) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        throw ConvertError(messages::cannotReadDrawing(path, file.errorString().toStdString()));
    }
    const QByteArray bytes = file.readAll();
    const Page page = readPage(bytes, path);

    RecordingDevice device;
    QRectF viewBox;
    {
        const SvgWarnings warnings;
        QSvgRenderer renderer(bytes);
        if (!renderer.isValid()) {
            const QString why = SvgWarnings::first();
            throw ConvertError(messages::malformedDrawing(
                path, 1, why.isEmpty() ? "Qt SVG cannot render it" : why.toStdString()));
        }
        viewBox = renderer.viewBoxF();
        QPainter painter(&device);
        // Bounds equal to the viewBox: the painter's coordinates are the document's user units.
        renderer.render(&painter, viewBox);
    }

    // User units to millimetres: the page size over the viewBox, else CSS pixels.
    double xScale = kMmPerPx, yScale = kMmPerPx;
    QPointF origin;
    if (page.viewBox) {
        origin = page.viewBox->topLeft();
        if (page.width_mm) xScale = *page.width_mm / page.viewBox->width();
        if (page.height_mm) yScale = *page.height_mm / page.viewBox->height();
        if (page.width_mm && !page.height_mm) yScale = xScale;
        if (page.height_mm && !page.width_mm) xScale = yScale;
    }
    // A viewBox of another aspect ratio than the page keeps its own, aligned in the page.
    double offsetX_mm = 0.0, offsetY_mm = 0.0;
    if (const AspectFit fit = aspectFitOf(page.preserveAspectRatio);
        page.viewBox && page.width_mm && page.height_mm && !fit.stretch) {
        const double scale = fit.slice ? std::max(xScale, yScale) : std::min(xScale, yScale);
        offsetX_mm = (*page.width_mm - page.viewBox->width() * scale) * fit.alignX;
        offsetY_mm = (*page.height_mm - page.viewBox->height() * scale) * fit.alignY;
        xScale = yScale = scale;
    }
    std::optional<double> pageWidth_mm = page.width_mm;
    if (!pageWidth_mm && page.viewBox) pageWidth_mm = page.viewBox->width() * xScale;
    std::optional<double> pageHeight_mm = page.height_mm;
    if (!pageHeight_mm && page.viewBox) pageHeight_mm = page.viewBox->height() * yScale;

    DrawingMm drawing;
    const auto toMm = [&](QPointF p) {
        return PointMm{(p.x() - origin.x()) * xScale + offsetX_mm,
                       -((p.y() - origin.y()) * yScale + offsetY_mm)};
    };
    const double tolerance_mm =
        flatteningTolerance(device.engine().paths(), toMm, pageHeight_mm, options);
    for (std::size_t index = 0; index < device.engine().paths().size(); ++index) {
        const QPainterPath& painted = device.engine().paths()[index];
        PolylineMm polyline;
        const auto endPolyline = [&] {
            if (polyline.size() >= 2) {
                drawing.paths.push_back(std::move(polyline));
                drawing.layers.push_back(device.engine().colours()[index]);
            }
            polyline.clear();
        };
        for (int i = 0; i < painted.elementCount(); ++i) {
            const QPainterPath::Element element = painted.elementAt(i);
            const PointMm point = toMm(element);
            switch (element.type) {
                case QPainterPath::MoveToElement:
                    endPolyline();
                    polyline.push_back(point);
                    break;
                case QPainterPath::LineToElement:
                    polyline.push_back(point);
                    break;
                case QPainterPath::CurveToElement:
                    flattenCubic(polyline.back(), point, toMm(painted.elementAt(i + 1)),
                                 toMm(painted.elementAt(i + 2)), tolerance_mm, polyline);
                    i += 2;
                    break;
                case QPainterPath::CurveToDataElement:
                    break;
            }
        }
        endPolyline();
    }
    // Y was flipped about the page's top; the page's lower-left corner becomes the origin.
    // A document without a size sits with its lowest line on the start.
    double bottom_mm = 0.0;
    if (pageHeight_mm) {
        bottom_mm = -*pageHeight_mm;
    } else if (const ExtentMm extent = extentOf(drawing); !extent.empty) {
        bottom_mm = extent.minY_mm;
    }
    for (PolylineMm& polyline : drawing.paths) {
        for (PointMm& point : polyline) point.y_mm -= bottom_mm;
    }
    // The page is the paper: what lies beyond it is cut off, as a renderer cuts it.
    if (pageWidth_mm && pageHeight_mm)
        drawing = clippedToPage(std::move(drawing), *pageWidth_mm, *pageHeight_mm);
    return drawing;
}

}  // namespace steptrace::convert
