// The log box: the whole text kept, only the part in view laid out, selection and copy.
#include "ui/loglineedit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>

#include "uitestsupport.h"

namespace steptrace::ui::test {
namespace {

class LogLineEditTest : public ::testing::Test {
protected:
    LogLineEditTest() {
        box.setGeometry(0, 0, 121, 21);
        // A direction log after some 30 loads of a full plot, then its end position.
        log.reserve(3'900'000);
        // Each pass adds two characters, in the pattern "2,0,0,", so the loop stops at exactly
        // 3,885,000 after 1,942,500 passes. The last pass adds "0,", and with the end position the
        // text closes with "0,;64770", 3,885,006 characters in all, which fits the reserved space.
        for (int i = 0; log.size() < 3'885'000; ++i) log += (i % 3 ? u"0," : u"2,");
        log += u";64770";
        box.setText(log);
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(&box, &event);
    }

    // `x` is in the box's own coordinates and may lie outside its width of 121, as in a drag that
    // leaves the box. `buttons` is what is still held after the event, so a release passes
    // Qt::NoButton.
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
    // The box is 121 pixels wide, so a count below 121 shows that only a sliver of the nearly four
    // million characters is treated as visible.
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
    // Six steps cover ";64770" exactly: the anchor stays at the end of the text and the caret
    // stops at size - 6.
    for (int i = 0; i < 6; ++i) press(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(box.selectedText(), QStringLiteral(";64770"));
    press(Qt::Key_Right);
    EXPECT_FALSE(box.hasSelectedText());
    // The plain arrow drops the selection and moves on from the caret, from size - 6 to size - 5;
    // it does not jump to the selection's right end.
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
    // Every move reports the same point, far right of the box, so the scrolling has to come from
    // the move events themselves. The check below wants more than 200 characters passed in 200
    // moves, over one a move on average.
    for (int i = 0; i < steps; ++i) mouse(QEvent::MouseMove, 500, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, 500, Qt::NoButton);
    EXPECT_GT(box.cursorPosition(), steps);
    EXPECT_EQ(box.selectedText(), numbers.left(box.cursorPosition()));
    // The view has followed the caret: the caret stands at its right end.
    const QString view = box.visibleText();
    const qsizetype viewStart = numbers.indexOf(view);
    // Above zero means the start of the text has scrolled out of view.
    EXPECT_GT(viewStart, 0);
    // The caret may stand after the last visible character or just before it.
    EXPECT_GE(box.cursorPosition(), viewStart + view.size() - 1);
    EXPECT_LE(box.cursorPosition(), viewStart + view.size());
}

TEST_F(LogLineEditTest, TypingChangesNothing) {
    press(Qt::Key_End);
    // The event carries the text "x", as a real keystroke does, so a box that accepted typing
    // would insert it. With the caret at the end, Backspace would also have a character to delete.
    press(Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    press(Qt::Key_Backspace);
    EXPECT_EQ(box.text(), log);
}

}  // namespace
}  // namespace steptrace::ui::test
