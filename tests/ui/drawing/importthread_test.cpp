// "Import drawing…" on its worker thread: the window keeps turning while a big drawing is
// converted, Cancel stops it with nothing shown, and a drawing that cannot be converted shows
// the converter's one line.
#include <gtest/gtest.h>

#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <string>
#include <vector>

#include "convert/converterror.h"
#include "convert/qt/convertdrawing.h"
#include "ui/drawing/drawingfixture.h"

namespace steptrace::ui::test {
namespace {

// `count` short hatch strokes in rows on a 260 x 190 mm page: many paths, each quick to read.
std::string hatchSvg(int count) {
    std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"260mm\" height=\"190mm\" "
        "viewBox=\"0 0 260 190\">\n";
    for (int i = 0; i < count; ++i) {
        const double x = 2 + (i % 100) * 2.5, y = 2 + (i / 100) * 1.8;
        svg += "<path d=\"M" + std::to_string(x) + " " + std::to_string(y) +
               " l1.4 1.4\" stroke=\"black\" fill=\"none\"/>\n";
    }
    return svg + "</svg>\n";
}

class ImportThreadTest : public DrawingFixture {
protected:
    ImportThreadTest() {
        drawing.setMessageBox([this](const QString& message) { messages.push_back(message); });
    }
    QString writeDrawing(const char* name, const std::string& text) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        writeFile(path, text);
        return path;
    }
    std::vector<QString> messages;
};

TEST_F(ImportThreadTest, TheEventLoopKeepsTurningWhileABigDrawingIsConverted) {
    const QString path = writeDrawing("hatch.svg", hatchSvg(5000));
    int ticks = 0, ticksWhileImporting = 0;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (drawing.importing()) ++ticksWhileImporting;
    });
    timer.start();

    // The shortest order stops its search at a processor-time limit on a slow machine (under a
    // sanitizer), so the two conversions compared here keep the drawing's order.
    convert::ConvertOptions options;
    options.order = convert::PathOrder::Keep;
    drawing.importDrawing(path, options);
    ASSERT_TRUE(drawing.importing());
    EXPECT_FALSE(drawing.ImportProgress->isHidden());
    EXPECT_FALSE(drawing.CancelImportButton->isHidden());
    EXPECT_FALSE(drawing.ImportButton->isEnabled());
    int mostProgress = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            mostProgress = std::max(mostProgress, drawing.ImportProgress->value());
            return !drawing.importing();
        },
        120000));

    EXPECT_GE(ticksWhileImporting, 3);
    EXPECT_GT(mostProgress, 0);
    ASSERT_TRUE(messages.empty()) << messages.front().toStdString();
    ASSERT_TRUE(drawing.imported().has_value());
    EXPECT_EQ(drawing.imported()->converted.plotText,
              convert::convertDrawing(path.toStdString(), options).plotText);
    EXPECT_TRUE(drawing.ImportProgress->isHidden());
    EXPECT_TRUE(drawing.CancelImportButton->isHidden());
    EXPECT_TRUE(drawing.ImportButton->isEnabled());
}

TEST_F(ImportThreadTest, CancelStopsTheImportAndNothingIsShown) {
    const QString path = writeDrawing("hatch.svg", hatchSvg(5000));
    drawing.importDrawing(path, {});
    ASSERT_TRUE(drawing.importing());
    // Cancel once the conversion is under way, past the reading of the file.
    ASSERT_TRUE(waitUntil([&] { return drawing.ImportProgress->value() > 0; }, 60000));
    drawing.CancelImportButton->click();
    ASSERT_TRUE(waitUntil([&] { return !drawing.importing(); }, 10000));

    EXPECT_FALSE(drawing.imported().has_value());
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(drawing.ImportInfo->isHidden());
    EXPECT_FALSE(drawing.SavePlotButton->isEnabled());
    EXPECT_TRUE(drawing.ImportProgress->isHidden());
    EXPECT_TRUE(drawing.ImportButton->isEnabled());
}

TEST_F(ImportThreadTest, ADrawingThatCannotBeConvertedShowsTheConvertersLine) {
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"broken.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='20mm'><path d='M 2 2"},
        {"empty.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='20mm' height='20mm'/>"},
        {"bad.plt", "IN;PU0,0;PD1e99,0;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        const QString path = writeDrawing(c.name, c.text);
        std::string expected;
        try {
            convert::convertDrawing(path.toStdString(), {});
        } catch (const convert::ConvertError& error) {
            expected = error.what();
        }
        ASSERT_FALSE(expected.empty()) << "the converter accepts it";
        importAndWait(path, {});
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages.front().toStdString(), expected);
        EXPECT_FALSE(messages.front().contains(QLatin1Char('\n')));
        EXPECT_FALSE(drawing.imported().has_value());
    }
}

}  // namespace
}  // namespace steptrace::ui::test
