// Tooltips over the pen changes a job's preview marks.
#include "ui/drawing/penchangetips.h"

#include <QHelpEvent>
#include <QLineF>
#include <QToolTip>
#include <utility>

namespace steptrace::ui {

// Answers the view's tooltip events by looking for a pen change near the pointer. The view is the
// parent, so the filter goes when the view does.
PenChangeTips::PenChangeTips(DrawingView& view) : QObject(&view), view_(view) {
    view.installEventFilter(this);
}

QString PenChangeTips::tipAt(QPointF widgetPoint) const {
    // Markers are mapped to widget pixels, so the reach stays the same at any zoom. Where several
    // lie within it, the first in the list wins.
    const QTransform toWidget = view_.worldToWidget();
    for (const PenChange& change : changes_) {
        const QPointF marker = toWidget.map(QPointF(change.x, change.y));
        if (QLineF(marker, widgetPoint).length() <= kReachPx) {
            return QStringLiteral("Pen change before file %1: %2")
                .arg(change.file + 1)
                .arg(QString::fromStdString(change.pen));
        }
    }
    return {};
}

bool PenChangeTips::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &view_ || event->type() != QEvent::ToolTip || changes_.empty()) return false;
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = tipAt(help->pos());
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), tip, &view_);
    }
    // True ends the event here, so the view doesn't handle it as well.
    return true;
}

}  // namespace steptrace::ui
