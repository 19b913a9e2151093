// The drawing window's wiring to the main window and the port devices.
#include "ui/drawing/drawingwiring.h"

#include <QEvent>
#include <QFile>
#include <QScreen>
#include <QScrollArea>
#include <QWindow>
#include <algorithm>
#include <utility>

#include "job/jobread.h"

namespace steptrace::ui {

DrawingHooks drawingHooksFor(TForm1& form, std::function<std::int64_t()> clockMs) {
    DrawingHooks hooks;
    hooks.runActive = [&form] { return form.plotRunning() || form.runPaused(); };
    hooks.runPaused = [&form] { return form.runPaused(); };
    hooks.clockMs = std::move(clockMs);
    hooks.gate = &form.gate();
    hooks.keptAxisWaits = [&form] { return form.keptAxisWaits(); };
    hooks.loadedFile = [&form] { return form.loadedFile(); };
    // The file loaded last heads the recent files: a job there is the one loaded.
    hooks.loadedJob = [&form] {
        const QStringList& recent = form.recentFiles();
        if (recent.isEmpty() || !job::isJobFile(QFile::encodeName(recent.front()).toStdString()))
            return QString();
        return recent.front();
    };
    hooks.loadPlot = [&form](const QString& path) { form.loadFile(path); };
    hooks.setPenSettleMs = [&form](std::int32_t ms) { form.setPenSettleMs(ms); };
    hooks.setDirSetupUs = [&form](std::int32_t us) { form.setDirSetupUs(us); };
    return hooks;
}

void connectDrawingWindow(TForm1& form, DrawingWindow& drawing, CommandedPortFactory& ports) {
    QObject::connect(&form, &TForm1::plotLoaded, &drawing, &DrawingWindow::plotLoaded);
    QObject::connect(&form, &TForm1::plotEdited, &drawing, &DrawingWindow::plotEdited);
    QObject::connect(&form, &TForm1::runStarted, &drawing, &DrawingWindow::runStarted);
    QObject::connect(&form, &TForm1::runStopped, &drawing, &DrawingWindow::runStopped);
    QObject::connect(&form, &TForm1::runStartedFromRecord, &drawing,
                     &DrawingWindow::runStartedFromRecord);
    if (form.PauseAction) drawing.setPauseAction(form.PauseAction);
    QObject::connect(&form, &TForm1::fromRecordPreviewed, &drawing, &DrawingWindow::showFromRecord);
    QObject::connect(&form, &TForm1::fromRecordPreviewEnded, &drawing,
                     &DrawingWindow::endFromRecord);
    QObject::connect(&form, &TForm1::drawingWindowRequested, &drawing, [&drawing] {
        drawing.show();
        drawing.raise();
        drawing.activateWindow();
    });
    // A port opens inside a tick, which may run on the real-time schedule's thread.
    ports.setOnOpened([&drawing](PlotterKind kind) {
        QMetaObject::invokeMethod(
            &drawing, [&drawing, kind] { drawing.portOpened(kind); }, Qt::AutoConnection);
    });
}

namespace {

constexpr int kGap = 8;  // pixels between the two windows

// Where the drawing window may go: a free area of the screen and the corner of it nearest the
// main window, where the window's top left goes (then moved as little as needed to fit).
struct Place {
    QRect area;
    QPoint preferred;
};

// The window's size as it is, made tall enough that the side panel's upper part shows whole
// without scrolling; the placement bounds it to the screen. Known only once the window is
// polished, as it is shown.
QSize wantedSize(const DrawingWindow& drawing) {
    const auto* scroller = drawing.findChild<QScrollArea*>(QStringLiteral("SidePanelScroller"));
    const int showingAll = drawing.sizeHint().height() - scroller->sizeHint().height() +
                           scroller->widget()->sizeHint().height();
    return QSize(drawing.width(), std::max(drawing.height(), showingAll));
}

// The first free area, in the order right, below, left, above, where the window fits at its
// size; else the one where it shows the largest view without going below its least size (the
// view shrinks, the side panel keeps its size); else over the main window, on the screen.
void placeNow(const TForm1& form, DrawingWindow& drawing) {
    const QRect main = form.frameGeometry();
    const QScreen* screen = form.screen();
    if (!screen) {
        drawing.move(main.topRight() + QPoint(kGap + 1, 0));
        return;
    }
    const QRect room = screen->availableGeometry();
    // Before the window is shown its frame is unknown: the main window's is the best guess.
    const QSize frame =
        (drawing.frameGeometry().size() - drawing.size()).expandedTo(main.size() - form.size());
    const QSize least = drawing.minimumSizeHint().expandedTo(drawing.minimumSize());
    const QSize wanted = wantedSize(drawing).boundedTo(room.size() - frame);
    const Place places[] = {
        {QRect(QPoint(main.right() + 1 + kGap, room.top()), room.bottomRight()),
         {main.right() + 1 + kGap, main.top()}},
        {QRect(QPoint(room.left(), main.bottom() + 1 + kGap), room.bottomRight()),
         {main.left(), main.bottom() + 1 + kGap}},
        {QRect(room.topLeft(), QPoint(main.left() - 1 - kGap, room.bottom())),
         {main.left() - kGap - frame.width() - wanted.width(), main.top()}},
        {QRect(room.topLeft(), QPoint(room.right(), main.top() - 1 - kGap)),
         {main.left(), main.top() - kGap - frame.height() - wanted.height()}},
    };
    const Place* chosen = nullptr;
    QSize size;
    for (const Place& place : places) {
        const QSize client = place.area.size() - frame;
        if (client.width() >= wanted.width() && client.height() >= wanted.height()) {
            chosen = &place;
            size = wanted;
            break;
        }
        const QSize shrunk = wanted.boundedTo(client);
        if (shrunk.width() < least.width() || shrunk.height() < least.height()) continue;
        if (!chosen || shrunk.width() * shrunk.height() > size.width() * size.height()) {
            chosen = &place;
            size = shrunk;
        }
    }
    const QRect area = chosen ? chosen->area : room;
    if (!chosen) size = wanted.expandedTo(least);
    const QPoint preferred = chosen ? chosen->preferred : main.topRight() + QPoint(kGap + 1, 0);
    const QSize outer = size + frame;
    drawing.resize(size);
    drawing.move(std::clamp(preferred.x(), area.left(),
                            std::max(area.left(), area.right() + 1 - outer.width())),
                 std::clamp(preferred.y(), area.top(),
                            std::max(area.top(), area.bottom() + 1 - outer.height())));
}

// Places the drawing window once more as it is first shown, and again when it is first
// exposed: a window manager frames a window between the two, and may move the main window as
// it frames it, so only then are both frames' sizes and places known.
class PlaceOnFirstShow : public QObject {
public:
    PlaceOnFirstShow(const TForm1& form, DrawingWindow& drawing)
        : QObject(&drawing), form_(form), drawing_(drawing) {
        setObjectName(QStringLiteral("PlaceOnFirstShow"));
        drawing.installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &drawing_ && event->type() == QEvent::Show) {
            drawing_.removeEventFilter(this);
            placeNow(form_, drawing_);
            if (QWindow* window = drawing_.windowHandle()) {
                window->installEventFilter(this);
            } else {
                deleteLater();
            }
        } else if (watched != &drawing_ && event->type() == QEvent::Expose) {
            watched->removeEventFilter(this);
            placeNow(form_, drawing_);
            deleteLater();
        }
        return false;
    }

private:
    const TForm1& form_;
    DrawingWindow& drawing_;
};

}  // namespace

void placeBeside(const TForm1& form, DrawingWindow& drawing) {
    placeNow(form, drawing);
    if (!drawing.isVisible() && !drawing.findChild<QObject*>(QStringLiteral("PlaceOnFirstShow"),
                                                             Qt::FindDirectChildrenOnly)) {
        new PlaceOnFirstShow(form, drawing);
    }
}

}  // namespace steptrace::ui
