// "Load file": the dialog's answers, the texts a load shows, and the error box.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "ui/mainwindow/formfixture.h"
#include "ui/uitestsupport.h"

namespace steptrace::ui::test {
namespace {

// Each test queues answers for the file dialog, triggers the load and compares what the window
// shows with what the plot data hold. LoadFileTest writes the plot files and reads five texts back
// as one WindowTexts, so one comparison covers them together. The parameterized tests take their
// files and expected results from the LoadCase and FailureCase tables. Within a test the direction
// log grows from load to load. Tests that load a file run the activation reset first, which puts
// speed 1.0 in force for the timing.
struct WindowTexts {
    QString Label1, Label2, Label9, Edit5, Edit6;
    bool operator==(const WindowTexts&) const = default;
};

// Googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// WindowTexts; without it a failed comparison would print raw bytes.
void PrintTo(const WindowTexts& t, std::ostream* os) {
    *os << "{Label1 '" << t.Label1.toStdString() << "', Label2 '" << t.Label2.toStdString()
        << "', Label9 '" << t.Label9.toStdString() << "', Edit5 '" << t.Edit5.toStdString()
        << "', Edit6 '" << t.Edit6.toStdString() << "'}";
}

class LoadFileTest : public FormFixture {
protected:
    // A plot file in a folder of its own; the dialog will answer with it.
    QString plotFile(const std::string& content, const QString& name = "plot.mind") {
        // Calls with the default name write the same path, so a plot has to be loaded before the
        // next call replaces its content.
        const QString path = dir.filePath(name);
        writeFile(path, content);
        return path;
    }

    // An empty answer cancels the dialog.
    void loadAnswering(const QString& answer) {
        // The answer goes in first because trigger() runs the whole load, dialog included, before
        // it returns.
        dialogAnswers.push_back(answer);
        form.Loadfile1->trigger();
    }

    WindowTexts texts() const {
        // The braces fill the members by position, so this order must match their declaration in
        // WindowTexts.
        return {form.Label1->text(), form.Label2->text(), form.Label9->text(), form.Edit5->text(),
                form.Edit6->text()};
    }

    QTemporaryDir dir;
};

struct LoadCase {
    const char* name;
    const char* speedItem;  // nullptr: the speed after the activation reset
    std::vector<std::string> loads;
    WindowTexts expected;
};

class LoadShowsTextsTest : public LoadFileTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadShowsTextsTest, ShowsTheLoadersTexts) {
    machine.settings.activationReset();
    // The item comes after the reset, which would otherwise put speed 1.0 back in force and undo
    // the choice.
    if (GetParam().speedItem) {
        form.findChild<QAction*>(QString::fromLatin1(GetParam().speedItem))->trigger();
    }
    for (const std::string& content : GetParam().loads) loadAnswering(plotFile(content));
    EXPECT_EQ(texts(), GetParam().expected);
    EXPECT_EQ(dialogsShown, static_cast<int>(GetParam().loads.size()));
    EXPECT_TRUE(errorBoxes.empty());
}

// Edit6 shows the direction log, a semicolon and the end position, while Edit5 covers the last
// load only. In TwoLoadsGrowTheLog the first file adds "0," and the second "2,0,", so Edit6 reads
// "0,2,0,;2" but Edit5 just "5,1,". Low1 sets speed 1.8, which takes 16.7 to 30.0 and 12 to 22.
INSTANTIATE_TEST_SUITE_P(
    Plots, LoadShowsTextsTest,
    ::testing::Values(
        LoadCase{"OneDiagonalMove", nullptr, {"PD+3,+4;"}, {"   16.7", "   12", "1", "4,", "0,;1"}},
        LoadCase{"SlowSpeed", "Low1", {"PD+3,+4;"}, {"   30.0", "   22", "1", "4,", "0,;1"}},
        LoadCase{"TwoLoadsGrowTheLog",
                 nullptr,
                 {"PD+3,+4;", "pu-5,+5;PD+1,+1;"},
                 {"   14.1", "   14", "2", "5,1,", "0,2,0,;2"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadFileTest, CancelRefreshesOnlyTheLogAndPositionTexts) {
    machine.settings.activationReset();
    loadAnswering(plotFile("PD+3,+4;"));
    // What a run or a cancelled load would leave behind: the log grows, the cursor moves.
    machine.plot.direction_log += "2,";
    machine.plot.table.end_position = 7;
    form.Edit5->setText(QStringLiteral("typed"));

    loadAnswering(QString());

    // Label9 and Edit6 are rebuilt from the changed data, the log "0,2," and the position 7;
    // Label1, Label2 and the typed Edit5 stay as they were.
    EXPECT_EQ(texts(), (WindowTexts{"   16.7", "   12", "7", "typed", "0,2,;7"}));
    EXPECT_EQ(machine.plot.table.cursor, (Position{1, 2}));
    EXPECT_TRUE(errorBoxes.empty());
}

TEST_F(LoadFileTest, CancelBeforeAnyLoadShowsTheEmptyLog) {
    loadAnswering(QString());
    EXPECT_EQ(texts(), (WindowTexts{"0", "0", "0", "", ";0"}));
}

struct FailureCase {
    const char* name;
    const char* content;  // nullptr: the file does not exist
    const char* boxText;
};

class LoadFailureTest : public LoadFileTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LoadFailureTest, ShowsTheErrorBoxAndChangesNothing) {
    machine.settings.activationReset();
    loadAnswering(plotFile("PD+3,+4;PU-1,+0;"));
    const WindowTexts before = texts();
    const std::string logBefore = machine.plot.direction_log;
    // This is a copy, since find() leads into the table that the failing load might change. The
    // dereference relies on the second record loaded above.
    const Record secondBefore = *machine.plot.table.find({1, 2});

    const QString path = GetParam().content ? plotFile(GetParam().content, "bad.mind")
                                            : dir.filePath(QStringLiteral("missing.mind"));
    loadAnswering(path);

    ASSERT_EQ(errorBoxes.size(), 1u);
    EXPECT_EQ(errorBoxes[0].text, QString::fromLatin1(GetParam().boxText));
    // The caption comes from the test program's file name.
    EXPECT_EQ(errorBoxes[0].caption, QStringLiteral("ui_tests"));
    EXPECT_EQ(texts(), before);
    EXPECT_EQ(machine.plot.direction_log, logBefore);
    EXPECT_EQ(machine.plot.table.cursor, (Position{1, 3}));
    EXPECT_EQ(machine.plot.table.end_position, 2);
    EXPECT_EQ(*machine.plot.table.find({1, 2}), secondBefore);
}

// In ConversionError the first record converts and the second fails on "1a", so the error comes up
// part-way through the file.
INSTANTIATE_TEST_SUITE_P(Errors, LoadFailureTest,
                         ::testing::Values(FailureCase{"MissingFile", nullptr, "File not found."},
                                           FailureCase{"ConversionError", "PD+7,+7;PD+1a,+5;",
                                                       "'1a' is not a valid integer value."}),
                         [](const auto& info) { return std::string(info.param.name); });

// Types `text` into `box` at the end of what it shows, after one Backspace.
void typeAtTheEnd(QWidget* box, const QString& text) {
    box->setFocus();
    const auto press = [box](int key, const QString& typed) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, typed);
        QApplication::sendEvent(box, &event);
    };
    press(Qt::Key_End, {});
    press(Qt::Key_Backspace, QStringLiteral("\b"));
    // Qt's key codes for letters are those of the capitals, so 't' goes out as Key_T with the text
    // "t".
    for (const QChar c : text) press(c.toUpper().unicode(), QString(c));
}

// The operator may type into the log boxes; the program neither reads it nor keeps it.
TEST_F(LoadFileTest, TypingIntoTheLogBoxesChangesNothingElse) {
    machine.settings.activationReset();
    loadAnswering(plotFile("PD+3,+4;PU-2,+0;"));
    const WindowTexts loaded = texts();
    const std::string logBefore = machine.plot.direction_log;
    const Position cursorBefore = machine.plot.table.cursor;

    typeAtTheEnd(form.Edit5, QStringLiteral("typed5"));
    typeAtTheEnd(form.Edit6, QStringLiteral("typed6"));
    // The Backspace takes one character: Edit6 showed "0,2,;2" and now reads "0,2,;typed6".
    EXPECT_EQ(form.Edit5->text(), loaded.Edit5.chopped(1) + QStringLiteral("typed5"));
    EXPECT_EQ(form.Edit6->text(), loaded.Edit6.chopped(1) + QStringLiteral("typed6"));
    EXPECT_EQ(machine.plot.direction_log, logBefore);
    EXPECT_EQ(machine.plot.table.cursor, cursorBefore);
    EXPECT_EQ(form.Label9->text(), loaded.Label9);

    // The next load shows the program's own texts again.
    loadAnswering(plotFile("PD+1,+1;"));
    EXPECT_EQ(texts(), (WindowTexts{"   14.1", "   14", "1", "1,", "0,2,0,;1"}));
    EXPECT_TRUE(errorBoxes.empty());
}

// A plain QLineEdit holds 32767 characters by default, so 200,000 would be cut there. A cancelled
// dialog is enough to refresh the box from the log.
TEST_F(LoadFileTest, LogBoxHoldsTheWholeLogHoweverLong) {
    machine.plot.direction_log.assign(200'000, '0');
    loadAnswering(QString());
    EXPECT_EQ(form.Edit6->text().size(), 200'000 + 2);
    EXPECT_TRUE(form.Edit6->text().endsWith(QStringLiteral(";0")));
}

}  // namespace
}  // namespace steptrace::ui::test
