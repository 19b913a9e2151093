// A one-line edit box for texts that grow very long, such as the direction log.
#pragma once

#include <QBasicTimer>
#include <QString>
#include <QWidget>
#include <vector>

class QTextLayout;

namespace steptrace::ui {

// QLineEdit lays out its whole text on every change and every paint, which takes about a
// second once the direction log holds a few million characters. This box keeps the whole
// text (selection, copy and edits work on all of it) but lays out only the characters in view,
// so a paint, a key or a scroll costs what the box's width costs; an edit adds one move of the
// text's memory.
//
// It edits as QLineEdit does: typing (over the selection, if any), Backspace, Delete, cut,
// copy and paste (also the X11 primary selection with the middle button), undo and redo, the
// caret keys with and without Shift, Home/End, Ctrl+A, mouse selection and the context menu.
// Typed characters in a row, and deletions in a row, undo as one step. Word-wise moves and
// deletions are not offered. What is typed stays in the box: nothing else reads it.
class LogLineEdit : public QWidget {
    Q_OBJECT
public:
    explicit LogLineEdit(QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    // Shows the start of the new text, with nothing selected and no edits to undo.
    void setText(const QString& text);
    // The characters in view, the partly visible last one included.
    QString visibleText() const;

    int cursorPosition() const { return cursor_; }
    bool hasSelectedText() const { return cursor_ != anchor_; }
    QString selectedText() const;
    void setSelection(int start, int length);
    bool isUndoAvailable() const { return !undo_.empty(); }
    bool isRedoAvailable() const { return !redo_.empty(); }

public slots:
    void selectAll();
    void copy() const;
    void cut();
    void paste();
    void undo();
    void redo();
    // Removes the selected text, as the context menu's Delete does.
    void del();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // What an edit was, for joining edits in a row into one undo step.
    enum class EditKind { Typing, Backspace, Delete, Other };

    // One undo step: at `position`, `removed` was replaced by `inserted`.
    struct Edit {
        int position;
        QString removed;
        QString inserted;
        int cursorBefore;
        int anchorBefore;
    };

    QRect textArea() const;
    int visibleEnd() const;
    void layOutVisible(QTextLayout& layout) const;
    int indexAt(int x) const;
    void moveCursor(int position, bool keepAnchor);
    void ensureCursorVisible();
    void replaceSelection(const QString& inserted, EditKind kind);
    void deleteBeside(EditKind kind);
    void replace(int position, int length, const QString& inserted, EditKind kind);
    void record(Edit edit, EditKind kind);
    void showCaret();

    QString text_;
    int cursor_ = 0;  // caret position, 0 to text_.size()
    int anchor_ = 0;  // the selection's other end; equals cursor_ when nothing is selected
    int scroll_ = 0;  // index of the first character in view
    std::vector<Edit> undo_;
    std::vector<Edit> redo_;
    EditKind lastEdit_ = EditKind::Other;  // joins the next edit to the last undo step unless Other
    QBasicTimer caretBlink_;
    bool caretShown_ = true;
};

}  // namespace steptrace::ui
