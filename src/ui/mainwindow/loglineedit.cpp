// A one-line edit box that lays out only the characters in view.
#include "ui/mainwindow/loglineedit.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <QTimerEvent>
#include <algorithm>
#include <utility>

namespace steptrace::ui {

namespace {

// The space QLineEdit leaves between its frame and its text, in pixels.
constexpr int kHorizontalMargin = 2;
constexpr int kVerticalMargin = 1;

// Both textArea() and paintEvent() build their option here, so the rectangle the text is placed in
// always matches the panel that is drawn.
QStyleOptionFrame frameOption(const QWidget& widget) {
    QStyleOptionFrame option;
    option.initFrom(&widget);
    option.rect = widget.contentsRect();
    option.lineWidth = widget.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &widget);
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    return option;
}

// Printable characters typed without Ctrl; Tab, Return and Escape go on to the window.
bool isTypedText(const QKeyEvent& event) {
    const QString text = event.text();
    // A key such as Shift alone carries no text, and all_of is true for an empty range, so without
    // the isEmpty() test it would count as typing.
    if (text.isEmpty() || event.modifiers().testFlag(Qt::ControlModifier)) return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
}

}  // namespace

LogLineEdit::LogLineEdit(QWidget* parent) : QWidget(parent) {
    // A plain QWidget takes no focus by default and would get no key events; StrongFocus accepts
    // it by Tab and by click.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    setBackgroundRole(QPalette::Base);
}

void LogLineEdit::setText(const QString& text) {
    text_ = text;
    cursor_ = anchor_ = scroll_ = 0;
    // The stored steps hold positions in the old text, so replaying one on the new text would
    // replace the wrong characters.
    undo_.clear();
    redo_.clear();
    lastEdit_ = EditKind::Other;
    update();
}

QString LogLineEdit::visibleText() const {
    return text_.mid(scroll_, visibleEnd() - scroll_);
}

QString LogLineEdit::selectedText() const {
    // Either end may come first: with the caret at 3 and the anchor at 8 this takes 5 characters
    // from index 3.
    return text_.mid(std::min(cursor_, anchor_), std::abs(cursor_ - anchor_));
}

// The caret ends at start + length, so a negative length selects backwards. Both ends are clamped
// to the text: in a text of 10 characters, start 8 and length 5 give anchor 8 and caret 10.
void LogLineEdit::setSelection(int start, int length) {
    anchor_ = std::clamp(start, 0, static_cast<int>(text_.size()));
    moveCursor(start + length, true);
}

void LogLineEdit::selectAll() {
    anchor_ = 0;
    moveCursor(static_cast<int>(text_.size()), true);
}

void LogLineEdit::copy() const {
    if (hasSelectedText()) QGuiApplication::clipboard()->setText(selectedText());
}

void LogLineEdit::cut() {
    // Copying comes first because del() removes the very selection that copy() reads. With nothing
    // selected both calls change nothing.
    copy();
    del();
}

void LogLineEdit::paste() {
    replaceSelection(QGuiApplication::clipboard()->text(), EditKind::Other);
}

void LogLineEdit::del() {
    replaceSelection(QString(), EditKind::Other);
}

void LogLineEdit::undo() {
    if (undo_.empty()) return;
    Edit edit = std::move(undo_.back());
    undo_.pop_back();
    // Steps are undone in reverse order, so the text is just as this step left it and its position
    // still fits. If "bc" in "abcd" was typed over with "x", the one character at 1 in "axd" is
    // replaced by "bc".
    text_.replace(edit.position, edit.inserted.size(), edit.removed);
    cursor_ = edit.cursorBefore;
    anchor_ = edit.anchorBefore;
    redo_.push_back(std::move(edit));
    // The next typed character must start a step of its own and not join the older step that is
    // now on top of undo_.
    lastEdit_ = EditKind::Other;
    ensureCursorVisible();
    showCaret();
}

void LogLineEdit::redo() {
    if (redo_.empty()) return;
    Edit edit = std::move(redo_.back());
    redo_.pop_back();
    text_.replace(edit.position, edit.removed.size(), edit.inserted);
    cursor_ = anchor_ = edit.position + static_cast<int>(edit.inserted.size());
    // The step is pushed directly and not through record(), which would clear the steps still
    // waiting in redo_.
    undo_.push_back(std::move(edit));
    lastEdit_ = EditKind::Other;
    ensureCursorVisible();
    showCaret();
}

void LogLineEdit::replaceSelection(const QString& inserted, EditKind kind) {
    // With nothing selected the length is 0, so this becomes a plain insertion at the caret.
    const int start = std::min(cursor_, anchor_);
    replace(start, std::abs(cursor_ - anchor_), inserted, kind);
}

// Backspace and Delete remove the selection, or else one character on their side of the caret.
void LogLineEdit::deleteBeside(EditKind kind) {
    // Backspace at the start of the text and Delete at its end match no branch below, so they
    // change nothing and leave no undo step.
    if (hasSelectedText()) {
        replaceSelection(QString(), kind);
    } else if (kind == EditKind::Backspace && cursor_ > 0) {
        replace(cursor_ - 1, 1, QString(), kind);
    } else if (kind == EditKind::Delete && cursor_ < text_.size()) {
        replace(cursor_, 1, QString(), kind);
    }
}

// The one place the text changes by an edit: one move of the text's memory at most.
void LogLineEdit::replace(int position, int length, const QString& inserted, EditKind kind) {
    // An edit that changes nothing must stop before record(), or it would add an empty undo step
    // and throw away the redo steps.
    if (length == 0 && inserted.isEmpty()) return;
    // The step is captured before the text and the caret change, since undo() needs the removed
    // characters and the old caret and anchor.
    Edit edit{position, text_.mid(position, length), inserted, cursor_, anchor_};
    text_.replace(position, length, inserted);
    // The caret is set here and not through moveCursor(), which would set lastEdit_ to Other and
    // so keep typed characters from joining into one step.
    cursor_ = anchor_ = position + static_cast<int>(inserted.size());
    record(std::move(edit), kind);
    ensureCursorVisible();
    showCaret();
}

// Typing in a row, Backspace in a row and Delete in a row each make one undo step, as long as
// the caret is not moved in between.
void LogLineEdit::record(Edit edit, EditKind kind) {
    // Undone steps describe a text that this edit has just replaced, so they can no longer be
    // applied.
    redo_.clear();
    // Two pastes in a row also compare equal as Other, but each branch that joins asks for a named
    // kind, so they stay separate steps.
    const bool joinable = !undo_.empty() && kind == lastEdit_;
    Edit* last = joinable ? &undo_.back() : nullptr;
    lastEdit_ = kind;
    // Typing joins where the last insertion ended: after "ab" at 4, a character at 6 makes "abc".
    // The joined step keeps its first caret and anchor, so one undo returns to the state before
    // the run, including a selection that its first character replaced.
    if (last && kind == EditKind::Typing && edit.removed.isEmpty() &&
        edit.position == last->position + last->inserted.size()) {
        last->inserted += edit.inserted;
    } else if (last && kind == EditKind::Backspace && last->inserted.isEmpty() &&
               edit.position + edit.removed.size() == last->position) {
        // Backspace works leftwards, so the step's start moves and the new character goes in
        // front. In "abcd" with the caret at 4, "d" goes at 3 and then "c" at 2; 2 + 1 equals 3,
        // which gives position 2 and "cd".
        last->position = edit.position;
        last->removed.prepend(edit.removed);
    } else if (last && kind == EditKind::Delete && last->inserted.isEmpty() &&
               edit.position == last->position) {
        // Delete leaves the caret where it is, so each edit in a run has the same position and the
        // removed characters follow in text order.
        last->removed += edit.removed;
    } else {
        undo_.push_back(std::move(edit));
    }
}

// The caret shows at once after a move or an edit, then blinks at the desktop's rate.
void LogLineEdit::showCaret() {
    caretShown_ = true;
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    // The flash time covers a whole cycle, shown and hidden, so the timer runs at half of it: 1000
    // ms gives a change every 500 ms. Below 2 the half would be 0, and the caret stays lit
    // instead. Restarting the timer on each call gives the caret a full half cycle after every
    // key.
    if (hasFocus() && flashTime >= 2) {
        caretBlink_.start(flashTime / 2, this);
    } else {
        caretBlink_.stop();
    }
    update();
}

void LogLineEdit::timerEvent(QTimerEvent* event) {
    // Timer events with another id belong to the base class and must not flip the caret.
    if (event->timerId() != caretBlink_.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    caretShown_ = !caretShown_;
    update();
}

QRect LogLineEdit::textArea() const {
    const QStyleOptionFrame option = frameOption(*this);
    return style()
        ->subElementRect(QStyle::SE_LineEditContents, &option, this)
        .adjusted(kHorizontalMargin, kVerticalMargin, -kHorizontalMargin, -kVerticalMargin);
}

// One past the last character in view, counted from scroll_: the cost of a paint or a
// scroll depends on the box's width, not on the text's length.
int LogLineEdit::visibleEnd() const {
    const QFontMetricsF metrics(font());
    const qreal width = textArea().width();
    qreal x = 0;
    // A character is counted if it starts inside the box, even when it ends outside: with a width
    // of 95 and characters of 10 pixels, the tenth starts at 90 and is included. A box with no
    // room for text gives an empty view.
    int end = scroll_;
    while (end < text_.size() && x < width) x += metrics.horizontalAdvance(text_.at(end++));
    return end;
}

void LogLineEdit::layOutVisible(QTextLayout& layout) const {
    // Positions in this layout count from scroll_, not from the start of the text, so callers add
    // or subtract scroll_ when they convert.
    layout.setText(visibleText());
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
}

int LogLineEdit::indexAt(int x) const {
    const QRect area = textArea();
    // Dragging past an edge scrolls one character at a time.
    if (x < area.left()) return std::max(scroll_ - 1, 0);
    // One past visibleEnd() lies beyond the right edge, so the moveCursor() call that receives it
    // makes the view scroll.
    if (x > area.right()) return std::min(visibleEnd() + 1, static_cast<int>(text_.size()));
    QTextLayout layout;
    layOutVisible(layout);
    // xToCursor() gives the nearest gap between characters within the view; with scroll_ at 100,
    // gap 7 is index 107 of the text.
    return scroll_ + layout.lineAt(0).xToCursor(x - area.left());
}

void LogLineEdit::moveCursor(int position, bool keepAnchor) {
    // Callers may pass a position just outside the text, such as cursor_ - 1 at the start; the
    // clamp here lets the key handlers go without checks.
    cursor_ = std::clamp(position, 0, static_cast<int>(text_.size()));
    if (!keepAnchor) anchor_ = cursor_;
    // Any caret move ends the current run, so typing afterwards starts a new undo step even if the
    // caret came back to the same place.
    lastEdit_ = EditKind::Other;
    ensureCursorVisible();
    showCaret();
}

void LogLineEdit::ensureCursorVisible() {
    if (cursor_ < scroll_) {
        // This also pulls scroll_ back when an edit shortens the text, so that it never stays
        // beyond the caret.
        scroll_ = cursor_;
        return;
    }
    // Walk back from the caret as far as the box is wide; if that does not reach scroll_,
    // the caret is beyond the right edge and the text scrolls to bring it in.
    const QFontMetricsF metrics(font());
    const qreal width = textArea().width();
    qreal x = 0;
    int first = cursor_;
    // With a width of 95 and characters of 10 pixels, a caret at 20 and scroll_ at 0, the walk
    // takes nine characters and stops at 11, which becomes scroll_. The loop ends at scroll_ at
    // the latest, so a caret already in view moves nothing.
    while (first > scroll_) {
        const qreal advance = metrics.horizontalAdvance(text_.at(first - 1));
        if (x + advance > width) break;
        x += advance;
        --first;
    }
    if (first > scroll_) scroll_ = first;
}

void LogLineEdit::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QStyleOptionFrame option = frameOption(*this);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);

    const QRect area = textArea();
    // The clip is set after the panel is drawn, so the frame is complete and a partly visible last
    // character cannot run over it.
    painter.setClipRect(area);
    QTextLayout layout;
    layOutVisible(layout);
    const QPointF origin(area.left(),
                         area.top() + (area.height() - QFontMetrics(font()).height() + 1) / 2);

    QList<QTextLayout::FormatRange> selections;
    const int viewLength = static_cast<int>(layout.text().size());
    // The selection is cut to the view: with scroll_ at 100 and 50 characters in view, a selection
    // from 80 to 120 becomes 0 to 20. One that lies wholly outside gives two equal ends and no
    // highlight.
    const int selectionStart = std::clamp(std::min(cursor_, anchor_) - scroll_, 0, viewLength);
    const int selectionEnd = std::clamp(std::max(cursor_, anchor_) - scroll_, 0, viewLength);
    if (selectionEnd > selectionStart) {
        QTextLayout::FormatRange range;
        range.start = selectionStart;
        range.length = selectionEnd - selectionStart;
        range.format.setBackground(palette().brush(QPalette::Highlight));
        range.format.setForeground(palette().brush(QPalette::HighlightedText));
        selections.append(range);
    }
    painter.setPen(palette().color(QPalette::Text));
    layout.draw(&painter, origin, selections);
    if (hasFocus() && caretShown_ && cursor_ >= scroll_ && cursor_ - scroll_ <= viewLength) {
        layout.drawCursor(&painter, origin, cursor_ - scroll_);
    }
}

void LogLineEdit::resizeEvent(QResizeEvent*) {
    // A narrower box can leave the caret beyond its right edge.
    ensureCursorVisible();
}

void LogLineEdit::keyPressEvent(QKeyEvent* event) {
    const int end = static_cast<int>(text_.size());
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::Cut)) {
        cut();
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
    } else if (event->matches(QKeySequence::Undo)) {
        undo();
    } else if (event->matches(QKeySequence::Redo)) {
        redo();
    } else if (event->matches(QKeySequence::Delete)) {
        deleteBeside(EditKind::Delete);
    } else if (event->key() == Qt::Key_Backspace &&
               !event->modifiers().testAnyFlags(Qt::ControlModifier | Qt::AltModifier)) {
        // Shift does not matter here, but with Ctrl or Alt the key falls through to ignore()
        // unless a standard shortcut above has taken it.
        deleteBeside(EditKind::Backspace);
    } else if (event->matches(QKeySequence::MoveToNextChar)) {
        moveCursor(cursor_ + 1, false);
    } else if (event->matches(QKeySequence::SelectNextChar)) {
        moveCursor(cursor_ + 1, true);
    } else if (event->matches(QKeySequence::MoveToPreviousChar)) {
        moveCursor(cursor_ - 1, false);
    } else if (event->matches(QKeySequence::SelectPreviousChar)) {
        moveCursor(cursor_ - 1, true);
    } else if (event->matches(QKeySequence::MoveToStartOfLine) ||
               event->matches(QKeySequence::MoveToStartOfDocument)) {
        moveCursor(0, false);
    } else if (event->matches(QKeySequence::SelectStartOfLine) ||
               event->matches(QKeySequence::SelectStartOfDocument)) {
        moveCursor(0, true);
    } else if (event->matches(QKeySequence::MoveToEndOfLine) ||
               event->matches(QKeySequence::MoveToEndOfDocument)) {
        moveCursor(end, false);
    } else if (event->matches(QKeySequence::SelectEndOfLine) ||
               event->matches(QKeySequence::SelectEndOfDocument)) {
        moveCursor(end, true);
    } else if (isTypedText(*event)) {
        replaceSelection(event->text(), EditKind::Typing);
    } else {
        // Key events arrive accepted, so without this call the parent would not see keys the box
        // has no use for.
        event->ignore();
    }
}

void LogLineEdit::mousePressEvent(QMouseEvent* event) {
    // Buttons other than the left and middle ones change nothing here, so a right click keeps the
    // selection for the context menu.
    const int at = indexAt(event->position().toPoint().x());
    if (event->button() == Qt::LeftButton) {
        moveCursor(at, event->modifiers().testFlag(Qt::ShiftModifier));
    } else if (event->button() == Qt::MiddleButton) {
        // X11's primary selection goes in where the middle button is pressed.
        const QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard->supportsSelection()) return;
        // Moving first drops any selection, so the text is inserted at the click and does not
        // replace what was selected.
        moveCursor(at, false);
        replaceSelection(clipboard->text(QClipboard::Selection), EditKind::Other);
    }
}

void LogLineEdit::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons().testFlag(Qt::LeftButton)) {
        // The anchor stays where the press put it, and the drag moves only the caret.
        moveCursor(indexAt(event->position().toPoint().x()), true);
    }
}

// As with other X11 text boxes, a mouse selection becomes the primary selection.
void LogLineEdit::mouseReleaseEvent(QMouseEvent* event) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Without the selection test, a plain click would replace the primary selection with empty
    // text.
    if (event->button() == Qt::LeftButton && hasSelectedText() && clipboard->supportsSelection()) {
        clipboard->setText(selectedText(), QClipboard::Selection);
    }
}

void LogLineEdit::focusInEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    // Only focus from the keyboard selects everything; on a click, mousePressEvent() places the
    // caret. An existing selection is kept.
    if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
         reason == Qt::ShortcutFocusReason) &&
        !hasSelectedText()) {
        selectAll();
    }
    QWidget::focusInEvent(event);
    showCaret();
}

void LogLineEdit::focusOutEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    // Opening the context menu takes the focus with PopupFocusReason; dropping the selection then
    // would leave Cut and Copy nothing to work on.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
        anchor_ = cursor_;
    }
    caretBlink_.stop();
    QWidget::focusOutEvent(event);
    update();
}

// The menu of QLineEdit, with the same entries and shortcuts shown.
void LogLineEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    const auto add = [&menu, this](const QString& caption, QKeySequence::StandardKey key, auto slot,
                                   bool enabled) {
        const QString shortcut = QKeySequence(key).toString(QKeySequence::NativeText);
        // Text after a tab is shown in the menu's shortcut column. It is only a label:
        // keyPressEvent() handles the keys themselves.
        QAction* action = menu.addAction(shortcut.isEmpty() ? caption : caption + u'\t' + shortcut);
        connect(action, &QAction::triggered, this, slot);
        action->setEnabled(enabled);
    };
    const bool selected = hasSelectedText();
    add(QStringLiteral("&Undo"), QKeySequence::Undo, &LogLineEdit::undo, isUndoAvailable());
    add(QStringLiteral("&Redo"), QKeySequence::Redo, &LogLineEdit::redo, isRedoAvailable());
    menu.addSeparator();
    add(QStringLiteral("Cu&t"), QKeySequence::Cut, &LogLineEdit::cut, selected);
    add(QStringLiteral("&Copy"), QKeySequence::Copy, &LogLineEdit::copy, selected);
    add(QStringLiteral("&Paste"), QKeySequence::Paste, &LogLineEdit::paste,
        !QGuiApplication::clipboard()->text().isEmpty());
    // UnknownKey gives an empty shortcut, so this entry shows its caption alone.
    add(QStringLiteral("Delete"), QKeySequence::UnknownKey, &LogLineEdit::del, selected);
    menu.addSeparator();
    add(QStringLiteral("Select All"), QKeySequence::SelectAll, &LogLineEdit::selectAll,
        !text_.isEmpty());
    // exec() returns only when the menu has closed, so the menu can live on the stack.
    menu.exec(event->globalPos());
}

}  // namespace steptrace::ui
