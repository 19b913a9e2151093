// The drawing window's exports: their dialogs' titles and filters, where the dialogs start,
// and the file name extension an export adds.
#pragma once

#include <QStandardPaths>
#include <QString>

namespace steptrace::ui {

struct ExportFormat {
    QString title;                                 // the file dialog's
    QString filter;                                // the file dialog's name filter
    QString suffix;                                // without the dot
    QStandardPaths::StandardLocation firstFolder;  // where the dialog starts the first time
};

const ExportFormat& pngExport();
const ExportFormat& svgExport();

// `path`, with "." and `suffix` added unless it ends in them already (in any case).
QString withSuffix(const QString& path, const QString& suffix);

// Where the export's dialog starts: in `lastFolder`, or the first time in the format's
// folder (home where the desktop names none), with `baseName` and the format's suffix.
QString exportStartPath(const ExportFormat& format, const QString& lastFolder,
                        const QString& baseName);

}  // namespace steptrace::ui
