// The layers of an imported drawing: listed in their colours with check boxes, drawn in colour,
// saved one plot file per checked layer as the converter tool's --layers writes them, with
// their job.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <string>
#include <vector>

#include "ui/drawing/drawingfixture.h"

namespace steptrace::ui::test {
namespace {

// Three pens: red and blue squares and a green line, drawn in that order.
const char kThreePens[] =
    "<svg xmlns='http://www.w3.org/2000/svg' width='60mm' height='40mm' viewBox='0 0 60 40'>"
    "<rect x='5' y='5' width='10' height='10' fill='none' stroke='#ff0000'/>"
    "<rect x='25' y='5' width='10' height='10' fill='none' stroke='#0000ff'/>"
    "<path d='M 5 30 L 55 30' stroke='#00ff00'/>"
    "<rect x='40' y='5' width='10' height='10' fill='none' stroke='#ff0000'/></svg>";

// A file that cannot be opened gives the same empty string as an empty file. A caller comparing
// two files therefore has to check first that one of them is not empty, or two missing files would
// pass as equal.
std::string fileText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

class ImportLayersTest : public DrawingFixture {
protected:
    ImportLayersTest() {
        // Messages are collected instead of shown, so a test can count them and nothing waits for
        // a click.
        drawing.setMessageBox([this](const QString& message) { messages.push_back(message); });
        // The chooser reads saveAnswer when it is called, not here, so a test sets the answer just
        // before it clicks a save button.
        drawing.setSaveChooser([this](const QString&) { return saveAnswer; });
        svg = dir.filePath(QStringLiteral("pens.svg"));
        writeFile(svg, kThreePens);
    }
    QListWidgetItem* layer(int row) { return drawing.ImportLayers->item(row); }

    QString svg;
    QString saveAnswer;
    std::vector<QString> messages;
};

TEST_F(ImportLayersTest, ListsTheLayersInTheirColoursWithCheckBoxes) {
    importAndWait(svg, {});
    // The streamed text is evaluated only when the assertion fails, so front() is never called on
    // an empty vector.
    ASSERT_TRUE(messages.empty()) << messages.front().toStdString();
    EXPECT_FALSE(drawing.ImportLayers->isHidden());
    // The drawing has four shapes but three rows are expected: the last square is red again and
    // belongs to the first layer. The order is that in which each colour first appears.
    const std::vector<std::pair<QString, QColor>> expected = {
        {QStringLiteral("#ff0000"), QColor(255, 0, 0)},
        {QStringLiteral("#0000ff"), QColor(0, 0, 255)},
        {QStringLiteral("#00ff00"), QColor(0, 255, 0)}};
    // This has to stop the test on a wrong count, because item() returns null for a row that does
    // not exist and the loop dereferences it.
    ASSERT_EQ(drawing.ImportLayers->count(), 3);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(layer(row)->text(), expected[row].first);
        EXPECT_EQ(layer(row)->foreground().color(), expected[row].second);
        EXPECT_TRUE(layer(row)->flags() & Qt::ItemIsUserCheckable);
        EXPECT_EQ(layer(row)->checkState(), Qt::Checked);
    }
    EXPECT_EQ(drawing.View->strokeColours(),
              (std::vector<QColor>{expected[0].second, expected[1].second, expected[2].second}));

    // An unchecked layer leaves the preview.
    layer(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(drawing.View->strokeColours(),
              (std::vector<QColor>{expected[0].second, expected[2].second}));
}

TEST_F(ImportLayersTest, SavesOnePlotFilePerCheckedLayerAsTheToolDoes) {
    importAndWait(svg, {});
    // With blue unchecked, the files written are numbers 1 and 3: a layer keeps its place in the
    // whole drawing and the checked ones are not renumbered.
    layer(1)->setCheckState(Qt::Unchecked);
    // Both programs save under the same base name, so each gets a folder of its own. The results
    // can then be matched by file name without one overwriting the other.
    QDir(dir.path()).mkdir(QStringLiteral("window"));
    QDir(dir.path()).mkdir(QStringLiteral("tool"));
    saveAnswer = dir.filePath(QStringLiteral("window/out.mind"));
    drawing.SavePlotButton->click();
    ASSERT_TRUE(messages.empty()) << messages.front().toStdString();

    QProcess tool;
    tool.start(QStringLiteral(STEPTRACE_CONVERT),
               {QStringLiteral("--layers"), QStringLiteral("-o"),
                dir.filePath(QStringLiteral("tool/out.mind")), svg});
    // This is also false when the tool could not be started at all, so the exit code below is read
    // only from a run that ended.
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    // The whole folder listing is compared, in QDir's default order by name. That also proves that
    // no file was written for blue and none under the bare name out.mind.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("window"))).entryList(QDir::Files),
              (QStringList{QStringLiteral("out-1-ff0000.mind"), QStringLiteral("out-3-00ff00.mind"),
                           QStringLiteral("out.job")}));
    for (const char* name : {"out-1-ff0000.mind", "out-3-00ff00.mind"}) {
        SCOPED_TRACE(name);
        const std::string fromTool = fileText(dir.filePath(QStringLiteral("tool/") + name));
        // Without this check a file missing from both folders would compare as equal.
        ASSERT_FALSE(fromTool.empty());
        EXPECT_EQ(fileText(dir.filePath(QStringLiteral("window/") + name)), fromTool);
    }
}

TEST_F(ImportLayersTest, SavingWithNoLayerCheckedSaysSoAndWritesNothing) {
    importAndWait(svg, {});
    for (int row = 0; row < 3; ++row) layer(row)->setCheckState(Qt::Unchecked);
    saveAnswer = dir.filePath(QStringLiteral("out.mind"));
    drawing.SavePlotButton->click();
    ASSERT_EQ(messages.size(), 1u);
    // The filter is needed because the imported pens.svg lies in the same folder. It covers layer
    // files, a plain out.mind and a job file alike.
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("out*")}, QDir::Files).isEmpty());
}

}  // namespace
}  // namespace steptrace::ui::test
