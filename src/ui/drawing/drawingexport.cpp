// Export dialogs' set-up and file names.
#include "ui/drawing/drawingexport.h"

#include <QDir>
#include <QFileInfo>

namespace steptrace::ui {

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference.
const ExportFormat& pngExport() {
    static const ExportFormat format{QStringLiteral("Export PNG"),
                                     QStringLiteral("PNG image (*.png)"), QStringLiteral("png"),
                                     QStandardPaths::PicturesLocation};
    return format;
}

const ExportFormat& svgExport() {
    static const ExportFormat format{QStringLiteral("Export SVG"),
                                     QStringLiteral("SVG drawing (*.svg)"), QStringLiteral("svg"),
                                     QStandardPaths::DocumentsLocation};
    return format;
}

QString withSuffix(const QString& path, const QString& suffix) {
    // Only the text after the last dot counts: with "png", "a.PNG" stays as it is, while "plot.v2"
    // becomes "plot.v2.png".
    if (QFileInfo(path).suffix().compare(suffix, Qt::CaseInsensitive) == 0) return path;
    return path + QLatin1Char('.') + suffix;
}

QString exportStartPath(const ExportFormat& format, const QString& lastFolder,
                        const QString& baseName) {
    QString folder = lastFolder;
    // Each fallback is tried only while the folder is still empty; a remembered folder is used
    // without checking that it still exists.
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(format.firstFolder);
    if (folder.isEmpty()) folder = QDir::homePath();
    // Joins the names only; nothing is created on disk.
    return QDir(folder).filePath(withSuffix(baseName, format.suffix));
}

}  // namespace steptrace::ui
