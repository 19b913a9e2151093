// The log box: the whole text kept, only the part in view laid out, selection, copy and edits.
#include "ui/mainwindow/loglineedit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "ui/uitestsupport.h"

namespace steptrace::ui::test {
namespace {

// Key and mouse events go straight to a LogLineEdit that is never shown, and the tests read back
// its text, caret, selection and visible part. LogLineEditTest loads a log of nearly four million
// characters before each test, so scrolling, copying and undo are tried at that length. The later
// tests replay lists of Press values on a short text in a QLineEdit and in a LogLineEdit, and
// compare the BoxState taken after every press. The clipboard is shared, so tests that paste fill
// it first.
class LogLineEditTest : public ::testing::Test {
protected:
    LogLineEditTest() {
        box.setGeometry(0, 0, 121, 21);
        // A direction log after some 30 loads of a full plot, then its end position.
        log.reserve(3'900'000);
        // Every third entry is "2,". The 1,942,500 entries of two characters end on "0,", which
        // the End test needs for its "0,;64770". The reserve also leaves room for the end
        // position, so the string does not grow again.
        for (int i = 0; log.size() < 3'885'000; ++i) log += (i % 3 ? u"0," : u"2,");
        log += u";64770";
        box.setText(log);
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               const QString& text = {}) {
        // The event lives on the stack, which suits sendEvent(): it delivers at once and does not
        // take ownership.
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(&box, &event);
    }

    // `buttons` is what is held after the event: the left button for a press or a drag, none for
    // the release.
    void mouse(QEvent::Type type, int x, Qt::MouseButtons buttons) {
        const QPointF at(x, 10);
        QMouseEvent event(type, at, box.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&box, &event);
    }

    LogLineEdit box;
    QString log;
};

TEST_F(LogLineEditTest, KeepsTheWholeTextAndShowsItsStart) {
    EXPECT_EQ(box.text(), log);
    EXPECT_FALSE(box.visibleText().isEmpty());
    // The box is 121 pixels wide, so a count below 121 shows that the visible text is about a
    // boxful and not the whole log.
    EXPECT_LT(box.visibleText().size(), 121);
    EXPECT_TRUE(log.startsWith(box.visibleText()));
    EXPECT_EQ(box.cursorPosition(), 0);
    EXPECT_FALSE(box.hasSelectedText());
}

TEST_F(LogLineEditTest, EndAndHomeScrollToEitherEnd) {
    press(Qt::Key_End);
    EXPECT_EQ(box.cursorPosition(), log.size());
    EXPECT_TRUE(box.visibleText().endsWith(u"0,;64770"));
    EXPECT_TRUE(log.endsWith(box.visibleText()));
    press(Qt::Key_Home);
    EXPECT_EQ(box.cursorPosition(), 0);
    EXPECT_TRUE(log.startsWith(box.visibleText()));
}

TEST_F(LogLineEditTest, SelectAllCopiesTheWholeText) {
    press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(box.selectedText(), log);
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), log);
}

TEST_F(LogLineEditTest, ShiftArrowsSelectAndArrowsCollapse) {
    press(Qt::Key_End);
    for (int i = 0; i < 6; ++i) press(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(box.selectedText(), QStringLiteral(";64770"));
    // The caret stands at size - 6, the left end of the selection. Right drops the selection and
    // steps one on from there, to size - 5, instead of jumping to the selection's end.
    press(Qt::Key_Right);
    EXPECT_FALSE(box.hasSelectedText());
    EXPECT_EQ(box.cursorPosition(), log.size() - 5);
}

TEST_F(LogLineEditTest, DraggingPastTheRightEdgeScrollsAndSelects) {
    // Numbers that never repeat, so a view of the text has only one place in it.
    QString numbers;
    for (int i = 0; i < 10'000; ++i) numbers += QString::number(i) + u',';
    box.setText(numbers);
    mouse(QEvent::MouseButtonPress, 0, Qt::LeftButton);
    ASSERT_EQ(box.cursorPosition(), 0);
    const int steps = 200;
    // Position 500 lies far right of the 121-pixel box. Each move event has to scroll by itself,
    // since no event loop runs between them.
    for (int i = 0; i < steps; ++i) mouse(QEvent::MouseMove, 500, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, 500, Qt::NoButton);
    EXPECT_GT(box.cursorPosition(), steps);
    EXPECT_EQ(box.selectedText(), numbers.left(box.cursorPosition()));
    // The view has followed the caret: the caret stands at its right end.
    const QString view = box.visibleText();
    const qsizetype viewStart = numbers.indexOf(view);
    EXPECT_GT(viewStart, 0);
    // The view may reach one character past the caret, but no further.
    EXPECT_GE(box.cursorPosition(), viewStart + view.size() - 1);
    EXPECT_LE(box.cursorPosition(), viewStart + view.size());
}

TEST_F(LogLineEditTest, TypingEditsTheLongTextAtEitherEnd) {
    press(Qt::Key_End);
    press(Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    EXPECT_EQ(box.text(), log + u'x');
    EXPECT_TRUE(box.visibleText().endsWith(u";64770x"));
    press(Qt::Key_Backspace);
    EXPECT_EQ(box.text(), log);
    press(Qt::Key_Home);
    press(Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"));
    press(Qt::Key_Delete);
    EXPECT_EQ(box.text(), u'y' + log.mid(1));
    EXPECT_TRUE(box.visibleText().startsWith(u'y'));
    // The Delete and the typed y are separate undo steps: the first undo brings back the log's
    // first character, the second takes out the y.
    press(Qt::Key_Z, Qt::ControlModifier);
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(box.text(), log);
}

TEST_F(LogLineEditTest, CuttingEverythingAndPastingItBackRestoresTheText) {
    press(Qt::Key_A, Qt::ControlModifier);
    press(Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(box.text().isEmpty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), log);
    // The paste takes its text from the cut above and leaves the caret behind what it inserted,
    // here the end.
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box.text(), log);
    EXPECT_EQ(box.cursorPosition(), log.size());
}

TEST_F(LogLineEditTest, SetTextLeavesNothingToUndo) {
    // The typed x gives the undo history an entry that setText() has to drop.
    press(Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    box.setText(QStringLiteral("2,0,;2"));
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(box.text(), QStringLiteral("2,0,;2"));
    EXPECT_FALSE(box.isUndoAvailable());
}

// One key press, as the keyboard sends it.
struct Press {
    int key;
    Qt::KeyboardModifiers modifiers;
    // Some keys carry a control character, such as \r for Return or \x02 for Ctrl+B; it must not
    // end up in the box's text.
    QString text;
};

// The key is the capital's code while the text keeps its case: 'a' gives Key_A with "a".
Press typed(char c) {
    return {QChar::fromLatin1(c).toUpper().unicode(), Qt::NoModifier,
            QString(QChar::fromLatin1(c))};
}
const Press kHome{Qt::Key_Home, Qt::NoModifier, {}};
const Press kEnd{Qt::Key_End, Qt::NoModifier, {}};
const Press kLeft{Qt::Key_Left, Qt::NoModifier, {}};
const Press kRight{Qt::Key_Right, Qt::NoModifier, {}};
const Press kShiftLeft{Qt::Key_Left, Qt::ShiftModifier, {}};
const Press kShiftRight{Qt::Key_Right, Qt::ShiftModifier, {}};
const Press kBackspace{Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b")};
const Press kShiftBackspace{Qt::Key_Backspace, Qt::ShiftModifier, QStringLiteral("\b")};
const Press kDelete{Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f")};
const Press kTab{Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t")};
const Press kReturn{Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")};
const Press kEscape{Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b")};
const Press kCtrlB{Qt::Key_B, Qt::ControlModifier, QStringLiteral("\x02")};
const Press kSelectAll{Qt::Key_A, Qt::ControlModifier, {}};
const Press kCut{Qt::Key_X, Qt::ControlModifier, {}};
const Press kShiftDelete{Qt::Key_Delete, Qt::ShiftModifier, {}};
const Press kPaste{Qt::Key_V, Qt::ControlModifier, {}};
const Press kShiftInsert{Qt::Key_Insert, Qt::ShiftModifier, {}};
const Press kUndo{Qt::Key_Z, Qt::ControlModifier, {}};
// Redo has two key forms; the comparison asks that the box treat each as QLineEdit does, whether
// it acts on it or ignores it.
const Press kRedo{Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, {}};
const Press kRedoY{Qt::Key_Y, Qt::ControlModifier, {}};

struct EditCase {
    const char* name;
    std::vector<Press> presses;
};

void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

// What a box shows after each press.
struct BoxState {
    QString text;
    int cursor;
    QString selected;
    bool operator==(const BoxState&) const = default;
};

void PrintTo(const BoxState& s, std::ostream* os) {
    *os << "'" << s.text.toStdString() << "' caret " << s.cursor << " selected '"
        << s.selected.toStdString() << "'";
}

template <typename Box>
std::vector<BoxState> statesAfterEachPress(Box& box, const std::vector<Press>& presses) {
    // Both boxes start from the same text, the caret at its start (QLineEdit puts it at the
    // end, the log box shows the start of a new log), and find the same clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("cb"));
    box.setText(QStringLiteral("0,2,0,;12"));
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
    QApplication::sendEvent(&box, &home);
    std::vector<BoxState> states;
    for (const Press& p : presses) {
        QKeyEvent event(QEvent::KeyPress, p.key, p.modifiers, p.text);
        QApplication::sendEvent(&box, &event);
        // A state after every press shows where the boxes part, even if they end alike. In
        // CutAndPaste the cut turns "0,2,0,;12" into "2,0,;12" with the caret at 0, End moves it
        // to 7 and the paste gives "2,0,;120,".
        states.push_back({box.text(), box.cursorPosition(), box.selectedText()});
    }
    return states;
}

// This does not derive from LogLineEditTest, so the long log is not built for each case.
class LogLineEditLikeQLineEdit : public ::testing::TestWithParam<EditCase> {};

// QLineEdit is the reference: the same presses give the same text, caret and selection.
TEST_P(LogLineEditLikeQLineEdit, EditsAsQLineEditDoes) {
    QLineEdit reference;
    // This lifts QLineEdit's default limit of 32767 characters, so that length cannot make the two
    // boxes differ.
    reference.setMaxLength(std::numeric_limits<int>::max());
    LogLineEdit box;
    box.setGeometry(0, 0, 121, 21);
    // The reference runs to its end first. A cut there changes the clipboard, which the second
    // call sets back to "cb" before its own presses.
    const std::vector<BoxState> expected = statesAfterEachPress(reference, GetParam().presses);
    EXPECT_EQ(statesAfterEachPress(box, GetParam().presses), expected);
}

// Consecutive typing is one undo step until the caret moves. In ACaretMoveEndsAnUndoStep the text
// goes from "0,2,0,;12ab" to "0,2,0,;12axb"; the first undo takes out the x and the second the ab,
// then the redos put back the ab and the x.
INSTANTIATE_TEST_SUITE_P(
    Presses, LogLineEditLikeQLineEdit,
    ::testing::Values(
        EditCase{"TypingAtTheEnd", {kEnd, typed('a'), typed('b')}},
        EditCase{"TypingInTheMiddle", {kHome, kRight, kRight, typed('x'), typed('y')}},
        EditCase{"BackspaceAndDelete", {kEnd, kBackspace, kBackspace, kHome, kDelete, kDelete}},
        EditCase{"AtTheEdgesNothingGoes", {kHome, kBackspace, kEnd, kDelete}},
        EditCase{"ShiftBackspace", {kEnd, kShiftBackspace}},
        EditCase{"TypingReplacesTheSelection",
                 {kHome, kShiftRight, kShiftRight, kShiftRight, typed('q')}},
        EditCase{"BackspaceAndDeleteRemoveTheSelection",
                 {kEnd, kShiftLeft, kShiftLeft, kBackspace, kHome, kShiftRight, kDelete}},
        EditCase{"CutAndPaste", {kHome, kShiftRight, kShiftRight, kCut, kEnd, kPaste}},
        EditCase{"ShiftDeleteCutsShiftInsertPastes",
                 {kEnd, kShiftLeft, kShiftDelete, kHome, kShiftInsert}},
        EditCase{"PasteReplacesEverythingSelected", {kSelectAll, kPaste}},
        EditCase{"KeysThatTypeNothing", {kEnd, kTab, kReturn, kEscape, kCtrlB}},
        EditCase{"TypingUndoesInOneStep", {kEnd, typed('a'), typed('b'), typed('c'), kUndo}},
        EditCase{"ACaretMoveEndsAnUndoStep",
                 {kEnd, typed('a'), typed('b'), kLeft, typed('x'), kUndo, kUndo, kRedo, kRedo}},
        EditCase{"BackspacesUndoInOneStep", {kEnd, kBackspace, kBackspace, kBackspace, kUndo}},
        EditCase{"DeletesUndoInOneStep", {kHome, kDelete, kDelete, kUndo, kRedoY}},
        EditCase{"UndoBringsBackTheReplacedSelection",
                 {kHome, kShiftRight, kShiftRight, typed('q'), typed('r'), kUndo}},
        // Not followed by a redo: QLineEdit's caret then stands one past the end of its text.
        EditCase{"PastesUndoOneAtATime", {kEnd, kPaste, kPaste, kUndo, kUndo}},
        EditCase{"AnEditAfterUndoDropsTheRedo",
                 {kEnd, typed('a'), kUndo, typed('b'), kRedoY, kUndo}},
        EditCase{"UndoWithNothingToUndo", {kUndo, kRedo, kEnd, typed('a'), kUndo, kUndo}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace steptrace::ui::test
