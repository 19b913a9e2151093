// The open-file dialog of "Load file".
#include "ui/mainwindow/plotfiledialog.h"

#include <QFileDialog>

namespace steptrace::ui {

std::optional<QString> PlotFileDialog::choose(QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // AnyFile lets the operator type a name that does not exist.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(
        {QStringLiteral("Plot file (*.mind)"), QStringLiteral("text file (*.txt)")});
    if (!nameFilter_.isEmpty()) dialog.selectNameFilter(nameFilter_);
    if (!fileName_.isEmpty()) {
        dialog.selectFile(fileName_);
    } else if (!startFolder_.isEmpty()) {
        dialog.setDirectory(startFolder_);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    fileName_ = dialog.selectedFiles().constFirst();
    nameFilter_ = dialog.selectedNameFilter();
    return fileName_;
}

}  // namespace steptrace::ui
