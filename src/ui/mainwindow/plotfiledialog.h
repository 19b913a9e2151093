// The open-file dialog of "Load file", which remembers the last choice.
#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace steptrace::ui {

class PlotFileDialog {
public:
    // Shows the dialog over `parent`. The chosen name, or nothing when the operator cancels.
    // The name need not exist: a missing file is reported by the loader.
    std::optional<QString> choose(QWidget* parent);

    // The folder the dialog opens in before any choice: that of the last plot loaded, kept
    // from an earlier start of the program.
    void setStartFolder(const QString& folder) { startFolder_ = folder; }
    const QString& startFolder() const { return startFolder_; }

private:
    QString fileName_;    // the last confirmed choice; the dialog starts with it
    QString nameFilter_;  // the file type in use at the last confirmed choice
    QString startFolder_;
};

}  // namespace steptrace::ui
