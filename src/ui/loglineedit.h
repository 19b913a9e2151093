// A read-only one-line text box for texts that grow very long, such as the direction log.
#pragma once

#include <QString>
#include <QWidget>

class QTextLayout;

namespace steptrace::ui {

// QLineEdit lays out its whole text on every change and every paint, which takes about a
// second once the direction log holds a few million characters. This box keeps the whole
// text (selection and copy work on all of it) but lays out only the characters in view.
// The caret, selection, Home/End/arrow keys (with Shift), Ctrl+A, Ctrl+C, mouse selection
// and the Copy/Select All menu behave as in a read-only QLineEdit.
class LogLineEdit : public QWidget {
    Q_OBJECT
public:
    explicit LogLineEdit(QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    // Shows the start of the new text, with nothing selected.
    void setText(const QString& text);
    // The characters in view, the partly visible last one included.
    QString visibleText() const;

    int cursorPosition() const { return cursor_; }
    bool hasSelectedText() const { return cursor_ != anchor_; }
    QString selectedText() const;
    void setSelection(int start, int length);

public slots:
    void selectAll();
    void copy() const;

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

private:
    QRect textArea() const;
    int visibleEnd() const;
    void layOutVisible(QTextLayout& layout) const;
    int indexAt(int x) const;
    void moveCursor(int position, bool keepAnchor);
    void ensureCursorVisible();

    QString text_;
    int cursor_ = 0;  // caret position, 0 to text_.size()
    int anchor_ = 0;  // the selection's other end; equals cursor_ when nothing is selected
    int scroll_ = 0;  // index of the first character in view
};

}  // namespace steptrace::ui
