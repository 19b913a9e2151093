// The pen changes of a job's preview named in a tooltip where the view marks them.
#pragma once

#include <QObject>
#include <vector>

#include "ui/drawing/drawingview.h"
#include "ui/drawing/jobpreview.h"

namespace steptrace::ui {

// Watches the view's tooltip events: over a pen change's marker the tooltip names the file and
// the pen; elsewhere the view shows none.
class PenChangeTips : public QObject {
public:
    explicit PenChangeTips(DrawingView& view);

    void setChanges(std::vector<PenChange> changes) { changes_ = std::move(changes); }
    // The text for a point of the view's widget; empty where no marker lies.
    QString tipAt(QPointF widgetPoint) const;

    // How near a marker the pointer must come, in pixels.
    static constexpr double kReachPx = 10.0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DrawingView& view_;
    std::vector<PenChange> changes_;
};

}  // namespace steptrace::ui
