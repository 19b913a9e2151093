// "Load for plotting": an imported drawing is saved where the operator chooses and loaded as
// "Load file" loads it; "Save plot file…" says where it saved.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <optional>
#include <vector>

#include "convert/qt/convertdrawing.h"
#include "ui/drawing/drawingfixture.h"

namespace steptrace::ui::test {
namespace {

// Follows an imported drawing from conversion through the save chooser to the main form, using the
// real windows with only the chooser and the message box replaced. A test imports a drawing, sets
// saveAnswer and clicks a button; it then compares the file on disk, the form's loaded file and
// the drawing window's import state. The chooser reads saveAnswer at the click, so it must be set
// before. Cancelled and failed saves are covered as well as good ones.
class LoadForPlottingTest : public DrawingFixture {
protected:
    LoadForPlottingTest() {
        drawing.setSaveChooser([this](const QString&) { return saveAnswer; });
        drawing.setMessageBox([this](const QString& message) { messages.push_back(message); });
    }
    void SetUp() override { ASSERT_TRUE(showActive(form)); }  // a load waits for activation

    void importSquare() {
        const QString svg = dir.filePath(QStringLiteral("square.svg"));
        writeFile(svg,
                  "<svg xmlns='http://www.w3.org/2000/svg' width='20mm' height='20mm' "
                  "viewBox='0 0 20 20'><path d='M 2 2 L 18 2 L 18 18 L 2 18 Z'/></svg>");
        importAndWait(svg, {});
        // A failed assertion here ends only this helper and marks the test as failed; the calling
        // test itself runs on.
        ASSERT_TRUE(drawing.imported().has_value());
    }

    QString saveAnswer;
    std::vector<QString> messages;
};

TEST_F(LoadForPlottingTest, SavesTheImportedPlotAndLoadsIt) {
    EXPECT_FALSE(drawing.LoadForPlottingButton->isEnabled());
    importSquare();
    ASSERT_TRUE(drawing.LoadForPlottingButton->isEnabled());
    // The text is copied before the click, because a successful load clears the import it comes
    // from.
    const std::string plotText = drawing.imported()->converted.plotText;
    saveAnswer = dir.filePath(QStringLiteral("square.mind"));
    drawing.LoadForPlottingButton->click();

    ASSERT_TRUE(messages.empty());
    QFile saved(saveAnswer);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll().toStdString(), plotText);
    EXPECT_EQ(form.loadedFile(), QStringLiteral("square.mind"));
    // Once loaded, the drawing is no longer an import waiting to be saved, so the button is
    // disabled again. After a failed save the import stays.
    EXPECT_FALSE(drawing.imported().has_value());
    EXPECT_FALSE(drawing.LoadForPlottingButton->isEnabled());
    // One record per "P" of the file.
    EXPECT_EQ(form.Label9->text().toLongLong(), std::count(plotText.begin(), plotText.end(), 'P'));
}

// Of a drawing in layers, the first layer checked is saved and loaded on its own.
TEST_F(LoadForPlottingTest, ALayerIsLoadedOnItsOwn) {
    const QString svg = dir.filePath(QStringLiteral("pens.svg"));
    writeFile(svg,
              "<svg xmlns='http://www.w3.org/2000/svg' width='40mm' height='20mm' "
              "viewBox='0 0 40 20'><path d='M 2 2 L 18 2 L 18 18' fill='none' stroke='red'/>"
              "<path d='M 22 2 L 38 2 L 38 18 L 22 18 Z' fill='none' stroke='blue'/></svg>");
    importAndWait(svg, {});
    ASSERT_EQ(drawing.ImportLayers->count(), 2);
    // Red is row 0, so unchecking it makes blue the first checked layer. Blue keeps its number 2
    // in the file name.
    drawing.ImportLayers->item(0)->setCheckState(Qt::Unchecked);
    // For layers this is only the base of the name: the number and colour are put before the
    // extension, giving pens-2-0000ff.mind.
    saveAnswer = dir.filePath(QStringLiteral("pens.mind"));
    drawing.LoadForPlottingButton->click();

    ASSERT_TRUE(messages.empty()) << messages.front().toStdString();
    EXPECT_EQ(form.loadedFile(), QStringLiteral("pens-2-0000ff.mind"));
    // The expected count comes from converting the drawing again with the same default options;
    // index 1 is the blue layer, as in the list.
    const std::string blue = convert::convertLayers(svg.toStdString(), {})[1].converted.plotText;
    EXPECT_EQ(form.Label9->text().toLongLong(), std::count(blue.begin(), blue.end(), 'P'));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("pens-1-ff0000.mind"))));
}

TEST_F(LoadForPlottingTest, ACancelledOrFailedSaveLoadsNothing) {
    importSquare();
    // An empty answer stands for a chooser that was cancelled.
    saveAnswer.clear();
    drawing.LoadForPlottingButton->click();
    EXPECT_EQ(form.loadedFile(), QString());
    // The folder does not exist, so the file cannot be created there.
    saveAnswer = dir.filePath(QStringLiteral("no such folder/square.mind"));
    drawing.LoadForPlottingButton->click();
    // One message after both clicks means that the failed save reported itself and the cancelled
    // one said nothing.
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(form.loadedFile(), QString());
    // The import survives both attempts, so the operator can choose another place without
    // converting again.
    EXPECT_TRUE(drawing.imported().has_value());
}

TEST_F(LoadForPlottingTest, SavePlotFileSaysWhereItSaved) {
    importSquare();
    saveAnswer = dir.filePath(QStringLiteral("kept.mind"));
    drawing.SavePlotButton->click();
    EXPECT_TRUE(QFile::exists(saveAnswer));
    // Only the end of the text is compared, so whatever the label says before it may change
    // freely.
    EXPECT_TRUE(drawing.ImportInfo->text().endsWith(QStringLiteral("Saved as ") + saveAnswer))
        << drawing.ImportInfo->text().toStdString();
}

}  // namespace
}  // namespace steptrace::ui::test
