// The drawing window's import: a drawing converted on a worker thread, its layers, and the
// plot files saved from it.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <stdexcept>
#include <utility>

#include "convert/layers.h"
#include "convert/plotfileoutput.h"
#include "session/conversionjob.h"
#include "text/messages.h"
#include "ui/drawing/drawingwindow.h"
#include "ui/drawing/importoptionsdialog.h"

namespace steptrace::ui {

// Runs an import from the choice of a drawing to its saved plot files. importDrawing hands the
// path, options and plotter geometry to the worker, and importEnded takes the outcome back and
// stores a converted drawing in imported_, which the showing and saving code below reads. Row i of
// ImportLayers stands for imported_->layers[i], so the list is rebuilt whenever imported_ is
// replaced, and its check boxes decide what is drawn and, with several layers, what is saved.
// Saving runs from savePlotFile through writeImport to importFiles; "Load for plotting" saves
// first and then loads the file that save left in lastSaved_.
void DrawingWindow::createImportControls(QVBoxLayout& panel) {
    ImportButton = new QPushButton(QStringLiteral("Import drawing\u2026"));
    ImportButton->setObjectName(QStringLiteral("ImportButton"));
    SavePlotButton = new QPushButton(QStringLiteral("Save plot file\u2026"));
    SavePlotButton->setObjectName(QStringLiteral("SavePlotButton"));
    SavePlotButton->setEnabled(false);
    LoadForPlottingButton = new QPushButton(QStringLiteral("Load for plotting"));
    LoadForPlottingButton->setObjectName(QStringLiteral("LoadForPlottingButton"));
    LoadForPlottingButton->setEnabled(false);
    ImportInfo = new QLabel;
    ImportInfo->setObjectName(QStringLiteral("ImportInfo"));
    ImportInfo->setWordWrap(true);
    ImportInfo->setTextFormat(Qt::PlainText);
    ImportInfo->hide();
    ImportLayers = new QListWidget;
    ImportLayers->setObjectName(QStringLiteral("ImportLayers"));
    ImportLayers->setMaximumHeight(110);
    ImportLayers->hide();
    ImportProgress = new QProgressBar;
    ImportProgress->setObjectName(QStringLiteral("ImportProgress"));
    ImportProgress->setRange(0, 1000);
    ImportProgress->setTextVisible(false);
    ImportProgress->hide();
    CancelImportButton = new QPushButton(QStringLiteral("Cancel"));
    CancelImportButton->setObjectName(QStringLiteral("CancelImportButton"));
    CancelImportButton->hide();

    // Two rows, so that the side panel stays narrow beside the view.
    panel.addWidget(ImportButton);
    auto* saves = new QHBoxLayout;
    saves->addWidget(SavePlotButton);
    saves->addWidget(LoadForPlottingButton);
    panel.addLayout(saves);
    auto* importing = new QHBoxLayout;
    importing->addWidget(ImportProgress, 1);
    importing->addWidget(CancelImportButton);
    panel.addLayout(importing);
    panel.addWidget(ImportInfo);
    panel.addWidget(ImportLayers);

    connect(ImportButton, &QPushButton::clicked, this, &DrawingWindow::chooseImport);
    connect(CancelImportButton, &QPushButton::clicked, this, &DrawingWindow::cancelImport);
    connect(ImportLayers, &QListWidget::itemChanged, this, &DrawingWindow::showLayers);
    connect(SavePlotButton, &QPushButton::clicked, this, &DrawingWindow::chooseSave);
    connect(LoadForPlottingButton, &QPushButton::clicked, this,
            &DrawingWindow::chooseLoadForPlotting);
}

// Either dialog can end the choice: a closed file dialog or rejected options both give nullopt,
// which chooseImport takes as a cancel.
void DrawingWindow::setDefaultImportDialogs() {
    importChooser_ = [this](double speedFactor) -> std::optional<ImportRequest> {
        const QString path = QFileDialog::getOpenFileName(
            this, QStringLiteral("Import drawing"), QString(),
            QStringLiteral("Drawings (*.svg *.plt *.hpgl *.hpg);;SVG (*.svg);;"
                           "HPGL (*.plt *.hpgl *.hpg)"));
        if (path.isEmpty()) return std::nullopt;
        ImportOptionsDialog options(speedFactor, this);
        if (options.exec() != QDialog::Accepted) return std::nullopt;
        return ImportRequest{path, options.options()};
    };
    saveChooser_ = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Save plot file"), suggested,
                                            QStringLiteral("Plot file (*.mind);;All files (*)"));
    };
}
// Returns without a message when a run is active or the worker refuses to start. The controls
// change only after a successful start, so a refused call leaves the progress bar of an import
// already under way as it is.
void DrawingWindow::importDrawing(const QString& path, const convert::ConvertOptions& options) {
    if (runActive()) return;
    PlotterGeometry geometry;
    // The geometry is copied under withMachine because handlers may be running on another thread;
    // the worker then gets the copy.
    withMachine([&] { geometry = plotter_.geometry(); });
    if (!importWorker_.start(path, options, geometry)) return;
    ImportButton->setEnabled(false);
    ImportProgress->setValue(0);
    ImportProgress->show();
    CancelImportButton->show();
}

// Sorts the outcome in order: a cancelled import ends silently, a failed one is reported, and a
// converted one is shown unless a run has begun. On the first two paths imported_ keeps an earlier
// import, if there was one.
void DrawingWindow::importEnded(ImportOutcome outcome) {
    ImportProgress->hide();
    CancelImportButton->hide();
    // A run may have started during the conversion, and the button must then stay locked.
    ImportButton->setEnabled(!runActive());
    if (outcome.cancelled) return;
    if (!outcome.imported) {
        messageBox_(outcome.error);
        return;
    }
    // A run that began meanwhile keeps the view: the import is not shown over it.
    if (runActive()) return;
    // imported_ has to be set before listLayers and showImport, which both read it without a
    // check.
    importMs_ = outcome.elapsedMs;
    imported_ = std::move(outcome.imported);
    listLayers();
    live_ = false;
    runShown_ = false;
    // The trail and progress on show belong to a run of another plot, so they go before the
    // import's preview takes the view.
    View->clearTrail();
    Figures->clearProgress();
    showImport();
}

// Needs imported_ to be set and the layer list to be filled, since it ends by drawing the checked
// layers. The info text is written from scratch, which removes any "Saved as" lines that
// savePlotFile appended for an earlier import.
void DrawingWindow::showImport() {
    const convert::ConvertFigures& figures = imported_->converted.figures;
    PlotterGeometry geometry;
    withMachine([&] { geometry = plotter_.geometry(); });
    View->setPreviewPath(imported_->preview.path);
    Figures->showPreview(imported_->preview, imported_->records, geometry);
    ImportInfo->setText(
        QStringLiteral("Imported drawing, not loaded: %1\n"
                       "%2 \u00d7 %3 mm, %4 \u00d7 %5 steps, %6 at speed %7\n"
                       "\"Load for plotting\" saves it as a plot file and loads it "
                       "(layers and parts also as a job).\n"
                       "(converted and previewed in %8 ms)")
            .arg(QFileInfo(imported_->sourcePath).fileName())
            .arg(figures.size_mm[0], 0, 'f', 1)
            .arg(figures.size_mm[1], 0, 'f', 1)
            .arg(figures.size_steps[0])
            .arg(figures.size_steps[1])
            .arg(formatDuration(figures.run_ms))
            .arg(speedNameOf(imported_->speedFactor))
            .arg(importMs_));
    ImportInfo->show();
    showLayers();
    Figures->PlotBox->setTitle(QStringLiteral("Imported drawing (not loaded)"));
    SavePlotButton->setEnabled(true);
    LoadForPlottingButton->setEnabled(static_cast<bool>(hooks_.loadPlot));
    updateCaption();
}

// Does nothing without an import, so showLoaded runs only when there was one to replace.
void DrawingWindow::dropImport() {
    if (!imported_) return;
    imported_.reset();
    ImportInfo->hide();
    ImportLayers->clear();
    ImportLayers->hide();
    View->setColouredPaths({});
    Figures->PlotBox->setTitle(QStringLiteral("Loaded plot"));
    SavePlotButton->setEnabled(false);
    LoadForPlottingButton->setEnabled(false);
    showLoaded();
}

// Each layer in its colour, checked, as a list item.
void DrawingWindow::listLayers() {
    // Keeps itemChanged from reaching showLayers while the list is half built; showImport calls
    // showLayers once the rows are complete.
    const QSignalBlocker quiet(ImportLayers);
    ImportLayers->clear();
    for (const ImportedLayer& layer : imported_->layers) {
        QPixmap swatch(12, 12);
        swatch.fill(layer.colour);
        auto* item = new QListWidgetItem(QIcon(swatch), QString::fromStdString(layer.name));
        // Without the selectable and editable flags a row can only be checked or unchecked, so a
        // layer's name cannot be changed here.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        item->setForeground(layer.colour);
        ImportLayers->addItem(item);
    }
}

// The checked layers drawn in their colours.
void DrawingWindow::showLayers() {
    if (!imported_) return;
    std::vector<DrawingView::ColouredPath> paths;
    for (int i = 0; i < ImportLayers->count(); ++i) {
        if (ImportLayers->item(i)->checkState() != Qt::Checked) continue;
        // The index holds because listLayers adds one row per layer in the same order and the rows
        // are never sorted here.
        const ImportedLayer& layer = imported_->layers[static_cast<std::size_t>(i)];
        paths.push_back({layer.colour, layer.preview});
    }
    View->setColouredPaths(paths);
    ImportLayers->setVisible(!imported_->layers.empty());
}

// Builds the files in drawing order without writing any. A drawing of at most one layer is taken
// whole, whatever its check box says, and its files carry no pen.
std::vector<convert::JobEntry> DrawingWindow::importFiles(const std::string& output) const {
    const std::vector<ImportedLayer>& layers = imported_->layers;
    std::vector<convert::JobEntry> entries;
    if (layers.size() <= 1) {
        for (convert::PlotFileText& file : convert::plotFilesOf(output, imported_->converted)) {
            entries.push_back({std::move(file), std::nullopt});
        }
        return entries;
    }
    for (std::size_t n = 0; n < layers.size(); ++n) {
        // Skipped layers keep their number: with the second of three unchecked, the files are
        // numbered 1 and 3.
        if (ImportLayers->item(static_cast<int>(n))->checkState() != Qt::Checked) continue;
        // The pen goes before the layer's first file; its parts run on without a stop.
        std::optional<std::string> pen = convert::penName(layers[n].name, n + 1);
        for (convert::PlotFileText& file : convert::plotFilesOf(
                 convert::layerFileName(output, n + 1, layers[n].name), layers[n].converted)) {
            // The exchange hands the pen over once and leaves nullopt behind, so a layer in three
            // parts yields pen, none, none.
            entries.push_back({std::move(file), std::exchange(pen, std::nullopt)});
        }
    }
    if (entries.empty()) throw std::runtime_error("No layer is checked: nothing was saved.");
    return entries;
}

// Failures leave as exceptions, which savePlotFile turns into a message.
DrawingWindow::SavedImport DrawingWindow::writeImport(const QString& path) {
    const std::string output = QFile::encodeName(path).toStdString();
    const std::vector<convert::JobEntry> entries = importFiles(output);
    const bool layered = imported_->layers.size() > 1;
    // A single unlayered plot goes under the chosen name itself and needs no job, so the returned
    // job stays empty.
    if (!layered && entries.size() == 1) {
        convert::writePlotFile(output, entries.front().file.text);
        return {{path}, {}, path};
    }
    SavedImport saved;
    std::vector<convert::PlotFileText> files;
    for (const convert::JobEntry& entry : entries) {
        files.push_back(entry.file);
        saved.files.push_back(QFile::decodeName(QByteArray::fromStdString(entry.file.path)));
    }
    const std::string job = convert::jobFileName(output);
    // Checked before the first write, so that a throw here leaves no plot file written. The job's
    // name is derived from the chosen path.
    convert::checkPlotIsNotTheDrawing(job, QFile::encodeName(imported_->sourcePath).toStdString());
    // All the files or none; the layers of an earlier save there go.
    if (layered) {
        convert::writeLayerFiles(output, files);
    } else {
        convert::writePlotFiles(files);
    }
    // The job last, once every file it names is written.
    const std::string drawing = QFileInfo(imported_->sourcePath).fileName().toStdString();
    convert::writePlotFile(
        job, convert::jobText(entries, (layered ? "the layers of " : "the parts of ") + drawing));
    saved.job = QFile::decodeName(QByteArray::fromStdString(job));
    // The main window plots one file: the first checked layer on its own, unless it has parts.
    if (entries.size() == 1 || entries[1].pen) saved.loadable = saved.files.front();
    // loadable is set only if the first file is a whole layer. Pens of yes, yes mean the second
    // file starts another layer; yes, none means the first layer continues there, and loadable
    // stays empty. Unlayered parts have no pens, so they leave it empty too.
    return saved;
}

bool DrawingWindow::savePlotFile(const QString& path) {
    if (!imported_) return false;
    SavedImport saved;
    try {
        saved = writeImport(path);
    } catch (const std::exception& error) {
        messageBox_(QString::fromLocal8Bit(error.what()));
        return false;
    }
    // Updated only after a successful write, so a failed save leaves the record of the previous
    // one.
    lastSaved_ = saved.loadable;
    lastSavedJob_ = saved.job;
    // Counted before the job joins the list for display: three layer files give 3 here but four
    // "Saved as" lines.
    lastSavedFiles_ = saved.files.size();
    if (!saved.job.isEmpty()) saved.files.push_back(saved.job);
    for (const QString& file : saved.files) {
        ImportInfo->setText(ImportInfo->text() +
                            QStringLiteral("\nSaved as %1").arg(QDir::toNativeSeparators(file)));
    }
    return true;
}

void DrawingWindow::chooseImport() {
    double speedFactor = 0.0;
    // Only the read is done under withMachine; the dialogs open after it, so the machine is not
    // held while the operator decides.
    withMachine([&] { speedFactor = machine_.settings.speed_factor; });
    if (speedFactor <= 0.0) speedFactor = 1.0;
    if (const std::optional<ImportRequest> request = importChooser_(speedFactor)) {
        // importDrawing checks again for an active run, since one may have begun while the dialogs
        // were open.
        importDrawing(request->path, request->options);
    }
}

void DrawingWindow::chooseSave() {
    if (!imported_) return;
    const QString path = saveChooser_(plotFileNameFor(imported_->sourcePath));
    if (!path.isEmpty()) savePlotFile(path);
}

void DrawingWindow::chooseLoadForPlotting() {
    if (!imported_ || !hooks_.loadPlot) return;
    const QString path = saveChooser_(plotFileNameFor(imported_->sourcePath));
    if (path.isEmpty() || !savePlotFile(path)) return;
    // Filled by the save just made, because savePlotFile returned true.
    if (!lastSaved_.isEmpty()) {
        hooks_.loadPlot(lastSaved_);
        return;
    }
    // Reached when the save has no single file that stands for a whole plot or layer, for example
    // when the first checked layer was split into parts. The operator is told of the job instead,
    // and nothing is loaded.
    messageBox_(QString::fromStdString(messages::jobSavedNotLoaded(
        QDir::toNativeSeparators(lastSavedJob_).toStdString(), lastSavedFiles_)));
}

}  // namespace steptrace::ui
