// The drawing window's export: the whole drawing as a PNG of a chosen width, or as an SVG of
// the preview or of the path the last run drew.
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <fstream>
#include <stdexcept>

#include "plotter/pathsvg.h"
#include "text/messages.h"
#include "ui/drawing/drawingwindow.h"

namespace steptrace::ui {

// Each export button opens its choices: the PNG's size, the SVG's source.
void DrawingWindow::createExportControls(QHBoxLayout& row) {
    ExportPngButton = new QPushButton(QStringLiteral("Export PNG\u2026"));
    ExportPngButton->setObjectName(QStringLiteral("ExportPngButton"));
    ExportSvgButton = new QPushButton(QStringLiteral("Export SVG\u2026"));
    ExportSvgButton->setObjectName(QStringLiteral("ExportSvgButton"));
    row.addWidget(ExportPngButton);
    row.addWidget(ExportSvgButton);
    ExportPngButton->setToolTip(
        QStringLiteral("The whole drawing as an image, at the width chosen"));
    ExportPngMenu = new QMenu(ExportPngButton);
    for (const int width : kPngWidths) {
        QAction* action = ExportPngMenu->addAction(QString());
        action->setData(width);
        connect(action, &QAction::triggered, this, [this, width] { choosePngExport(width); });
    }
    // The heights follow the drawing, which may have changed since the menu was last open.
    connect(ExportPngMenu, &QMenu::aboutToShow, this, [this] {
        for (QAction* action : ExportPngMenu->actions()) {
            const QSize size = View->renderedSize(action->data().toInt());
            action->setText(
                QStringLiteral("%1 \u00d7 %2 pixels\u2026").arg(size.width()).arg(size.height()));
        }
    });
    ExportPngButton->setMenu(ExportPngMenu);

    ExportSvgButton->setToolTip(
        QStringLiteral("The whole drawing as vectors: the preview, or the path the last run "
                       "drew"));
    ExportSvgMenu = new QMenu(ExportSvgButton);
    ExportSvgPreview = ExportSvgMenu->addAction(QStringLiteral("The preview\u2026"));
    ExportSvgRunPath = ExportSvgMenu->addAction(QStringLiteral("The path the run drew\u2026"));
    connect(ExportSvgPreview, &QAction::triggered, this,
            [this] { chooseSvgExport(SvgSource::Preview); });
    connect(ExportSvgRunPath, &QAction::triggered, this,
            [this] { chooseSvgExport(SvgSource::RunPath); });
    connect(ExportSvgMenu, &QMenu::aboutToShow, this,
            [this] { ExportSvgRunPath->setEnabled(runPath().size() > 1); });
    ExportSvgButton->setMenu(ExportSvgMenu);
}

QString DrawingWindow::exportPng(const QString& path, int widthPx) {
    const QString file = withSuffix(path, pngExport().suffix);
    const QImage image = View->renderImage(widthPx);
    if (image.isNull() || !image.save(file, "PNG")) {
        throw std::runtime_error(messages::drawingNotSaved(QFile::encodeName(file).toStdString()));
    }
    return file;
}

// The drawing itself, as vectors in steps: the travel area and the path, whatever the zoom.
// Written by the same writer as steptrace-sim --svg.
QString DrawingWindow::exportSvg(const QString& path, SvgSource source) {
    const QString file = withSuffix(path, svgExport().suffix);
    const std::vector<PathVertex> drawn =
        source == SvgSource::RunPath ? runPath() : View->previewPath();
    std::ofstream out(QFile::encodeName(file).toStdString(), std::ios::binary);
    if (out) writePathSvg(out, drawn, View->travelArea());
    if (!out || !out.flush()) {
        throw std::runtime_error(messages::drawingNotSaved(QFile::encodeName(file).toStdString()));
    }
    return file;
}

void DrawingWindow::choosePngExport(int widthPx) {
    chooseExport(pngExport(), pngFolder_,
                 [this, widthPx](const QString& path) { return exportPng(path, widthPx); });
}

void DrawingWindow::chooseSvgExport(SvgSource source) {
    chooseExport(svgExport(), svgFolder_,
                 [this, source](const QString& path) { return exportSvg(path, source); });
}

// The name of what is shown: the imported drawing's or the loaded plot's, else "drawing".
QString DrawingWindow::exportBaseName() const {
    QString name;
    if (imported_) {
        name = imported_->sourcePath;
    } else if (hooks_.loadedFile) {
        name = hooks_.loadedFile();
    }
    name = QFileInfo(name).completeBaseName();
    return name.isEmpty() ? QStringLiteral("drawing") : name;
}

void DrawingWindow::chooseExport(const ExportFormat& format, QString& lastFolder,
                                 const std::function<QString(const QString&)>& write) {
    const QString path = exportChooser_(
        format.title, exportStartPath(format, lastFolder, exportBaseName()), format.filter);
    if (path.isEmpty()) return;
    lastFolder = QFileInfo(path).absolutePath();
    try {
        write(path);
    } catch (const std::exception& error) {
        messageBox_(QString::fromLocal8Bit(error.what()));
    }
}

}  // namespace steptrace::ui
