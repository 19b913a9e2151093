// "Import drawing…" and "Save plot file…" in the drawing window: the preview of a converted
// drawing on a machine of its own, the plot file, and its load through "Load file".
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "convert/converterror.h"
#include "convert/qt/convertdrawing.h"
#include "plot/plotloader.h"
#include "plotter/twinrun.h"
#include "ui/drawing/drawingfixture.h"
#include "ui/drawing/importoptionsdialog.h"

namespace steptrace::ui::test {
namespace {

// The four pen-down moves close a 100-step square and return to its start; the pen-up move and the
// last stroke then end the plot at +80,+90, away from the start.
const std::string kSquare = "PD+100,+0;PD+0,+100;PD-100,+0;PD+0,-100;PU+50,+50;PD+30,+40;";

// The literals join at compile time, so STEPTRACE_FIXTURES must be a string literal without a
// trailing slash being needed.
QString fixture(const char* name) {
    return QStringLiteral(STEPTRACE_FIXTURES "/convert/") + QString::fromLatin1(name);
}

// Reads the bytes as they are, with no line-end translation, so a saved plot can be compared byte
// for byte. A file that does not open gives an empty string, which then fails the comparison in
// the test.
std::string fileText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

// The reference: the converter called on its own, its text loaded into a fresh machine as
// "Load file" loads it, and the twin of that machine.
struct Reference {
    std::string plotText;
    TwinRun run;
};
// Takes the same steps as an import but without the window, so the tests have something
// independent to compare with. The drawing must be convertible: convertDrawing throws ConvertError
// for a bad one, and nothing here catches it.
Reference referenceOf(const QString& path, const convert::ConvertOptions& options,
                      const PlotterGeometry& geometry) {
    Reference reference;
    reference.plotText = convert::convertDrawing(path.toStdString(), options).plotText;
    auto machine = std::make_unique<Machine>();
    machine->settings.activationReset();
    // Set after activationReset() so that the reset cannot replace it. The same factor goes to
    // preparePlot below; the two must agree, or the records and the machine's settings would
    // describe different speeds.
    machine->settings.speed_factor = options.speedFactor;
    LoadDisplay display;
    commitPlot(preparePlot(reference.plotText, machine->plot.table, options.speedFactor),
               machine->plot, display);
    reference.run = runTwin(*machine, geometry);
    return reference;
}

// Replaces the window's three dialogs with scripted ones, so no modal dialog blocks a test. Tests
// queue answers beforehand and afterwards read what the window offered, suggested or reported.
class DrawingImportTest : public DrawingFixture {
protected:
    DrawingImportTest() {
        drawing.setImportChooser([this](double speedFactor) -> std::optional<ImportRequest> {
            // Recorded before the queue is looked at, so a cancelled dialog still leaves its
            // offered speed behind. An empty queue stands for Cancel.
            offeredSpeeds.push_back(speedFactor);
            if (importAnswers.empty()) return std::nullopt;
            // Copied out before the erase, which would leave a reference to the front element
            // invalid. Answers are used in the order they were queued.
            ImportRequest answer = importAnswers.front();
            importAnswers.erase(importAnswers.begin());
            return answer;
        });
        drawing.setSaveChooser([this](const QString& suggested) {
            suggestedNames.push_back(suggested);
            return saveAnswer;
        });
        drawing.setMessageBox([this](const QString& message) { messages.push_back(message); });
    }

    // Goes through the button and the chooser, unlike importAndWait(), which calls the window
    // directly. The answer is queued first because the click asks for it. The wait ends as soon as
    // importing() is false, so it relies on the click having begun the import. A timeout ends only
    // this helper; the calling test goes on.
    void importAnswering(const QString& path, const convert::ConvertOptions& options) {
        importAnswers.push_back({path, options});
        drawing.ImportButton->click();
        ASSERT_TRUE(waitUntil([this] { return !drawing.importing(); }, 60000));
    }

    std::vector<ImportRequest> importAnswers;
    std::vector<double> offeredSpeeds;
    QString saveAnswer;
    std::vector<QString> suggestedNames;
    std::vector<QString> messages;
};

struct ImportCase {
    const char* file;
    convert::ConvertOptions options;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ImportCase. Without it a failure would print the struct's raw bytes instead of the file name.
void PrintTo(const ImportCase& c, std::ostream* os) {
    *os << c.file;
}

// The fixture already brings in the test base class, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class ImportPreviewTest : public DrawingImportTest,
                          public ::testing::WithParamInterface<ImportCase> {};

TEST_P(ImportPreviewTest, ShowsTheTwinOfTheConvertedPlotLabelledAsNotLoaded) {
    const QString path = fixture(GetParam().file);
    importAnswering(path, GetParam().options);
    // The streamed part is evaluated only when the assertion fails, so front() is not reached on
    // an empty vector.
    ASSERT_TRUE(messages.empty()) << messages.front().toStdString();
    ASSERT_TRUE(drawing.imported().has_value());

    // Uses the plotter's own geometry, because the path and run time compared below depend on the
    // travel area and start the twin is given.
    const Reference reference = referenceOf(path, GetParam().options, plotter.geometry());
    const ImportedDrawing& imported = *drawing.imported();
    EXPECT_EQ(imported.converted.plotText, reference.plotText);
    EXPECT_EQ(imported.preview.path, reference.run.path);
    EXPECT_EQ(imported.preview.endMs, reference.run.endMs);
    EXPECT_TRUE(imported.preview.complete);
    // The head comes back to where the run started.
    EXPECT_EQ(imported.preview.plotter.x(), plotter.geometry().startX);
    EXPECT_EQ(imported.preview.plotter.y(), plotter.geometry().startY);

    EXPECT_EQ(drawing.Figures->RunTime->text(), formatDuration(reference.run.endMs));
    EXPECT_EQ(drawing.Figures->Records->text(),
              QString::number(static_cast<qint64>(reference.run.records.size())));
    EXPECT_TRUE(drawing.View->caption().startsWith(QStringLiteral("Imported drawing")));
    EXPECT_TRUE(drawing.View->caption().contains(QStringLiteral("not loaded")));
    // isHidden() tells the label's own state. isVisible() would also be false merely because the
    // window around it has not been shown.
    EXPECT_FALSE(drawing.ImportInfo->isHidden());
    EXPECT_TRUE(drawing.ImportInfo->text().contains(QStringLiteral("not loaded")));
    EXPECT_TRUE(drawing.SavePlotButton->isEnabled());
    EXPECT_EQ(drawing.Figures->PlotBox->title(), QStringLiteral("Imported drawing (not loaded)"));
    // Two empty paths would also compare equal above, so this makes sure something was drawn: at
    // least four vertices reached with the pen down.
    std::size_t drawn = 0;
    for (const PathVertex& v : reference.run.path) drawn += v.penDown ? 1 : 0;
    EXPECT_GT(drawn, 3u);
}

// Changes just these three settings; the others keep the converter's defaults, as they do for the
// cases given {}.
convert::ConvertOptions optionsWith(double stepsPerMm, convert::PathOrder order, double speed) {
    convert::ConvertOptions options;
    options.steps_per_mm = stepsPerMm;
    options.order = order;
    options.speedFactor = speed;
    return options;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ImportPreviewTest,
    ::testing::Values(ImportCase{"rectangle.svg", {}},
                      ImportCase{"star.svg", optionsWith(5, convert::PathOrder::Nearest, 1.2)},
                      ImportCase{"square.plt", {}},
                      ImportCase{"relative.hpgl", optionsWith(8, convert::PathOrder::Keep, 0.6)}),
    [](const auto& info) {
        // GoogleTest allows only letters, digits and underscores in a parameter name, so
        // rectangle.svg becomes rectangle_svg.
        std::string name = info.param.file;
        for (char& c : name) {
            if (c == '.') c = '_';
        }
        return name;
    });

TEST_F(DrawingImportTest, LeavesTheProgramsMachineAndPreviewAlone) {
    load(kSquare);
    // Both are copies taken before the import, so a change made in place to the machine or the
    // preview would show up against them.
    const PlotData before = machine.plot;
    const TwinRun loadedPreview = *drawing.preview().result();

    importAnswering(fixture("circle.svg"), {});
    ASSERT_TRUE(drawing.imported().has_value());

    EXPECT_EQ(machine.plot.table.end_position, before.table.end_position);
    EXPECT_EQ(machine.plot.table.cursor, before.table.cursor);
    EXPECT_EQ(machine.plot.direction_log, before.direction_log);
    // Goes past the end of the table, so a record written behind the plot is noticed too: with an
    // end position of 6, positions up to index 9 are compared.
    for (Position p{1, 1}; p.index() < before.table.end_position + 4; p.advance()) {
        const Record* now = machine.plot.table.find(p);
        const Record* then = before.table.find(p);
        // After this, both pointers are null or both are set, so testing `now` alone is enough
        // before reading either record.
        ASSERT_EQ(now == nullptr, then == nullptr);
        if (now) {
            EXPECT_EQ(*now, *then) << "row " << p.row << " col " << p.col;
        }
    }
    EXPECT_EQ(drawing.preview().result()->path, loadedPreview.path);
    EXPECT_EQ(plotter.x(), plotter.geometry().startX);
    EXPECT_EQ(plotter.y(), plotter.geometry().startY);
}

// No answers are queued, so each click is a cancelled dialog that still records its speed: 1.0 at
// first, 1.2 after medium1 and 0.6 after high1.
TEST_F(DrawingImportTest, OffersTheSpeedTheMainWindowLoadsAt) {
    drawing.ImportButton->click();
    form.medium1->trigger();
    drawing.ImportButton->click();
    form.high1->trigger();
    drawing.ImportButton->click();
    EXPECT_EQ(offeredSpeeds, (std::vector<double>{1.0, 1.2, 0.6}));

    // Each named factor must come back exactly equal, so the dialog has to hand out the factor
    // itself and not a rounded one.
    for (const NamedSpeed& choice : kNamedSpeeds) {
        const ImportOptionsDialog dialog(choice.factor);
        EXPECT_EQ(dialog.Speed->currentText(), QString::fromLatin1(choice.name));
        EXPECT_EQ(dialog.options().speedFactor, choice.factor);
    }
}

TEST_F(DrawingImportTest, OffersTheConvertersTurnsAndMirrors) {
    ImportOptionsDialog dialog(1.0);
    EXPECT_EQ(dialog.options().orientation.quarterTurns, 0);
    EXPECT_EQ(dialog.options().orientation.mirror, convert::Mirror::None);
    // On a list that can't be edited, setCurrentText() changes nothing when no entry matches, so a
    // renamed entry shows up as a failed check below. 270° is three quarter turns.
    dialog.Rotate->setCurrentText(QString::fromUtf8("270°"));
    dialog.Mirror->setCurrentText(QStringLiteral("y"));
    EXPECT_EQ(dialog.options().orientation.quarterTurns, 3);
    EXPECT_EQ(dialog.options().orientation.mirror, convert::Mirror::Y);
}

TEST_F(DrawingImportTest, OffersTheConvertersTextStyles) {
    ImportOptionsDialog dialog(1.0);
    EXPECT_EQ(dialog.options().text, convert::TextStyle::Outline);
    dialog.Text->setCurrentText(QStringLiteral("single stroke"));
    EXPECT_EQ(dialog.options().text, convert::TextStyle::SingleStroke);
}

TEST_F(DrawingImportTest, OffersTheConvertersOrdersAndCleanUp) {
    ImportOptionsDialog dialog(1.0);
    // An untouched dialog must give what the converter does by itself. Comparing with a fresh
    // ConvertOptions keeps this true when a default changes, as long as the dialog follows.
    const convert::ConvertOptions defaults;
    const convert::ConvertOptions offered = dialog.options();
    EXPECT_EQ(offered.order, defaults.order);
    EXPECT_EQ(dialog.Order->currentText(), QStringLiteral("shortest"));
    EXPECT_EQ(offered.dedupe, defaults.dedupe);
    EXPECT_EQ(offered.merge_mm, defaults.merge_mm);
    EXPECT_EQ(offered.simplify_mm, defaults.simplify_mm);
    EXPECT_EQ(offered.minLength_mm, defaults.minLength_mm);
    EXPECT_EQ(offered.dropDots, defaults.dropDots);
    EXPECT_EQ(offered.passes, defaults.passes);
    EXPECT_EQ(offered.reloop, defaults.reloop);
    EXPECT_EQ(dialog.Merge->text(), QStringLiteral("off"));

    dialog.Order->setCurrentText(QStringLiteral("nearest"));
    dialog.Dedupe->setChecked(true);
    dialog.Merge->setValue(0.25);
    // The spin boxes round to their number of decimals; a box with a single decimal could hold
    // neither 0.05 nor 0.25.
    dialog.Simplify->setValue(0.05);
    dialog.MinLength->setValue(1.5);
    dialog.DropDots->setChecked(true);
    dialog.Passes->setValue(3);
    dialog.Reloop->setChecked(true);
    const convert::ConvertOptions chosen = dialog.options();
    EXPECT_EQ(chosen.order, convert::PathOrder::Nearest);
    EXPECT_TRUE(chosen.dedupe);
    EXPECT_DOUBLE_EQ(chosen.merge_mm, 0.25);
    EXPECT_DOUBLE_EQ(chosen.simplify_mm, 0.05);
    EXPECT_DOUBLE_EQ(chosen.minLength_mm, 1.5);
    EXPECT_TRUE(chosen.dropDots);
    EXPECT_EQ(chosen.passes, 3);
    EXPECT_TRUE(chosen.reloop);
}

TEST_F(DrawingImportTest, OffersTheConvertersFills) {
    ImportOptionsDialog dialog(1.0);
    const convert::ConvertOptions defaults;
    EXPECT_EQ(dialog.options().fill.mode, convert::FillMode::Outline);
    EXPECT_EQ(dialog.options().occlude, defaults.occlude);
    EXPECT_FALSE(dialog.HatchSpacing->isEnabled());
    dialog.Fill->setCurrentText(QStringLiteral("hatch"));
    EXPECT_TRUE(dialog.HatchSpacing->isEnabled());
    // The spacing box already holds the converter's default when it becomes enabled, so choosing
    // hatch alone gives a usable spacing.
    EXPECT_EQ(dialog.HatchSpacing->value(), defaults.fill.spacing_mm);
    dialog.HatchSpacing->setValue(0.8);
    // A spin box clamps to its range, so getting -30 back also shows that the range reaches below
    // zero.
    dialog.HatchAngle->setValue(-30);
    dialog.Occlude->setChecked(true);
    const convert::ConvertOptions chosen = dialog.options();
    EXPECT_EQ(chosen.fill.mode, convert::FillMode::Hatch);
    EXPECT_DOUBLE_EQ(chosen.fill.spacing_mm, 0.8);
    EXPECT_DOUBLE_EQ(chosen.fill.angle_deg, -30);
    EXPECT_TRUE(chosen.occlude);
}

TEST_F(DrawingImportTest, OffersThePageLayout) {
    ImportOptionsDialog dialog(1.0);
    // The page is optional: without the check box no size is handed over, and the margin can't be
    // edited.
    EXPECT_FALSE(dialog.options().page_mm.has_value());
    EXPECT_FALSE(dialog.Margin->isEnabled());
    dialog.Page->setChecked(true);
    dialog.PageWidth->setValue(297);
    dialog.PageHeight->setValue(210);
    dialog.Margin->setValue(15);
    dialog.Align->setCurrentText(QStringLiteral("top-right"));
    const convert::ConvertOptions options = dialog.options();
    ASSERT_TRUE(options.page_mm.has_value());
    EXPECT_EQ(*options.page_mm, (std::array<double, 2>{297, 210}));
    EXPECT_EQ(options.margin_mm, 15);
    EXPECT_EQ(options.align, convert::Align::TopRight);
    // Margins that would meet are kept below half the page.
    dialog.Margin->setValue(150);
    // A margin of 150 on both sides would need 300 mm of a 210 mm high page, so what comes back
    // must be below 105.
    EXPECT_LT(2 * dialog.options().margin_mm, 210);
}

TEST_F(DrawingImportTest, SavedPlotLoadsToTheSamePreview) {
    importAnswering(fixture("rectangle.svg"), {});
    ASSERT_TRUE(drawing.imported().has_value());
    // Copied, with the strokes below, because loading the saved file drops the import they belong
    // to.
    const TwinRun imported = drawing.imported()->preview;
    const std::vector<QPolygonF> importedStrokes = drawing.View->previewStrokes(true);

    saveAnswer = dir.filePath(QStringLiteral("saved.mind"));
    drawing.SavePlotButton->click();
    ASSERT_EQ(suggestedNames.size(), 1u);
    // The suggestion is the drawing's own path with its extension replaced by .mind.
    EXPECT_EQ(suggestedNames.front(), fixture("rectangle.mind"));
    ASSERT_TRUE(messages.empty()) << messages.front().toStdString();
    const std::string saved = fileText(saveAnswer);
    EXPECT_EQ(saved, referenceOf(fixture("rectangle.svg"), {}, plotter.geometry()).plotText);

    dialogAnswers.push_back(saveAnswer);
    // The answer has to be queued before the trigger, since the main window's file dialog takes it
    // from there.
    form.Loadfile1->trigger();
    ASSERT_TRUE(errorBoxes.empty());
    // Checked before the wait: the import is gone as soon as the file is loaded, not only once the
    // new preview is ready.
    EXPECT_FALSE(drawing.imported().has_value());
    ASSERT_TRUE(waitUntil([this] { return previewReady(); }, 20000));
    EXPECT_EQ(drawing.preview().result()->path, imported.path);
    EXPECT_EQ(drawing.preview().result()->endMs, imported.endMs);
    EXPECT_EQ(drawing.View->previewStrokes(true), importedStrokes);
    EXPECT_FALSE(drawing.View->caption().contains(QStringLiteral("Imported")));
    EXPECT_TRUE(drawing.ImportInfo->isHidden());
    EXPECT_EQ(drawing.Figures->PlotBox->title(), QStringLiteral("Loaded plot"));
    EXPECT_FALSE(drawing.SavePlotButton->isEnabled());
}

TEST_F(DrawingImportTest, SaveFailureShowsItsMessageAndLeavesNoFile) {
    importAnswering(fixture("rectangle.svg"), {});
    // The parent folder does not exist, so the file can't be created. The single message expected
    // below also means that the import itself reported nothing.
    saveAnswer = dir.filePath(QStringLiteral("no such folder/saved.mind"));
    drawing.SavePlotButton->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_FALSE(messages.front().isEmpty());
    EXPECT_FALSE(QFile::exists(saveAnswer));
}

TEST_F(DrawingImportTest, BadDrawingShowsTheConvertersMessage) {
    load(kSquare);
    const TwinRun loadedPreview = *drawing.preview().result();
    for (const char* name :
         {"malformed.svg", "malformed.plt", "nothing.svg", "notsvg.svg", "rectangle.txt"}) {
        SCOPED_TRACE(name);
        messages.clear();
        std::string expected;
        // The expected text comes from the converter itself, so the test does not repeat its
        // wording. A file that converts without an error leaves `expected` empty and stops the
        // test at the assertion below.
        try {
            convert::convertDrawing(fixture(name).toStdString(), {});
        } catch (const convert::ConvertError& error) {
            expected = error.what();
        }
        ASSERT_FALSE(expected.empty());
        importAnswering(fixture(name), {});
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages.front().toStdString(), expected);
        EXPECT_FALSE(drawing.imported().has_value());
        // Only whether strokes are shown is compared, not their shape: the loaded square must
        // still be in view after the failed import.
        EXPECT_EQ(drawing.View->previewStrokes(true).empty(), loadedPreview.path.empty());
        EXPECT_FALSE(drawing.View->caption().contains(QStringLiteral("Imported")));
    }
}

TEST_F(DrawingImportTest, CancelledDialogImportsNothing) {
    drawing.ImportButton->click();
    EXPECT_FALSE(drawing.imported().has_value());
    EXPECT_TRUE(messages.empty());
    importAnswering(fixture("rectangle.svg"), {});
    saveAnswer.clear();
    drawing.SavePlotButton->click();
    // click() does nothing on a disabled button, so one suggested name shows both that the import
    // enabled saving and that the save dialog was asked once.
    EXPECT_EQ(suggestedNames.size(), 1u);
}

}  // namespace
}  // namespace steptrace::ui::test
