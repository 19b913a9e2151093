// A read-only one-line text box that lays out only the characters in view.
#include "ui/loglineedit.h"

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
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <algorithm>

namespace steptrace::ui {

namespace {

// The space QLineEdit leaves between its frame and its text, in pixels.
constexpr int kHorizontalMargin = 2;
constexpr int kVerticalMargin = 1;

// Painting and textArea both start from this option, so the text sits inside the very frame that
// is drawn.
QStyleOptionFrame frameOption(const QWidget& widget) {
    QStyleOptionFrame option;
    option.initFrom(&widget);
    option.rect = widget.contentsRect();
    option.lineWidth = widget.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &widget);
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken | QStyle::State_ReadOnly;
    option.features = QStyleOptionFrame::None;
    return option;
}

}  // namespace

LogLineEdit::LogLineEdit(QWidget* parent) : QWidget(parent) {
    // A plain widget takes no focus by default; this lets both Tab and a click bring the keys
    // here.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    setBackgroundRole(QPalette::Base);
}

void LogLineEdit::setText(const QString& text) {
    text_ = text;
    // All three are indexes into the old text and would be out of range in a shorter one.
    cursor_ = anchor_ = scroll_ = 0;
    update();
}

QString LogLineEdit::visibleText() const {
    return text_.mid(scroll_, visibleEnd() - scroll_);
}

QString LogLineEdit::selectedText() const {
    // The caret may stand on either side of the anchor: caret 3 and anchor 8 give the five
    // characters from 3.
    return text_.mid(std::min(cursor_, anchor_), std::abs(cursor_ - anchor_));
}

void LogLineEdit::setSelection(int start, int length) {
    // The anchor is set first and moveCursor then leaves it alone. A negative length selects
    // backwards: start 8 and length -3 select 5 to 8 with the caret at 5.
    anchor_ = std::clamp(start, 0, static_cast<int>(text_.size()));
    moveCursor(start + length, true);
}

void LogLineEdit::selectAll() {
    anchor_ = 0;
    // The caret goes to the end, so a long text scrolls to show its last characters.
    moveCursor(static_cast<int>(text_.size()), true);
}

void LogLineEdit::copy() const {
    if (hasSelectedText()) QGuiApplication::clipboard()->setText(selectedText());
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
    // The last character counted may be cut by the right edge: at 8 pixels each, a width of 100
    // takes 13, as 12 fill only 96.
    qreal x = 0;
    int end = scroll_;
    while (end < text_.size() && x < width) x += metrics.horizontalAdvance(text_.at(end++));
    return end;
}

// Lays out just the slice in view as one unwrapped line. Positions in the layout therefore count
// from scroll_, and callers have to add or subtract it.
void LogLineEdit::layOutVisible(QTextLayout& layout) const {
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
    // An index outside the view makes moveCursor scroll to it; the text's length bounds it at the
    // end.
    if (x > area.right()) return std::min(visibleEnd() + 1, static_cast<int>(text_.size()));
    QTextLayout layout;
    layOutVisible(layout);
    // The layout's index is within the view: with scroll_ at 40, a hit on its position 5 is
    // character 45.
    return scroll_ + layout.lineAt(0).xToCursor(x - area.left());
}

// Apart from setText, caret changes go through here. The clamp lets callers pass cursor_ - 1 at
// the start or a sum past the end without checks of their own. Without keepAnchor the anchor
// follows the caret and the selection is gone.
void LogLineEdit::moveCursor(int position, bool keepAnchor) {
    cursor_ = std::clamp(position, 0, static_cast<int>(text_.size()));
    if (!keepAnchor) anchor_ = cursor_;
    ensureCursorVisible();
    update();
}

void LogLineEdit::ensureCursorVisible() {
    // A caret left of the view becomes the first visible position.
    if (cursor_ < scroll_) {
        scroll_ = cursor_;
        return;
    }
    // Walk back from the caret as far as the box is wide; if that does not reach scroll_,
    // the caret is beyond the right edge and the text scrolls to bring it in.
    const QFontMetricsF metrics(font());
    const qreal width = textArea().width();
    qreal x = 0;
    int first = cursor_;
    // With a width of 100, characters of 8 pixels, scroll_ 0 and the caret at 20, the walk takes
    // 12 characters (96 pixels) and stops at 8, which becomes scroll_. If it reaches scroll_, the
    // caret is already in view and nothing scrolls.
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
    // The frame is drawn before the clip is set, which would otherwise cut it off at the text
    // area.
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);

    const QRect area = textArea();
    painter.setClipRect(area);
    QTextLayout layout;
    layOutVisible(layout);
    // Centres the line vertically, rounding a half pixel down the box: a height of 21 and a font
    // of 16 give an offset of 3.
    const QPointF origin(area.left(),
                         area.top() + (area.height() - QFontMetrics(font()).height() + 1) / 2);

    QList<QTextLayout::FormatRange> selections;
    const int viewLength = static_cast<int>(layout.text().size());
    // The selection is moved into the view's indexes and cut to it: 30 to 60 with scroll_ at 40
    // and 15 characters in view becomes 0 to 15. A selection wholly outside the view collapses to
    // nothing and adds no range.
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
    // The caret may stand right after the last visible character, so viewLength itself is allowed.
    if (hasFocus() && cursor_ >= scroll_ && cursor_ - scroll_ <= viewLength) {
        layout.drawCursor(&painter, origin, cursor_ - scroll_);
    }
}

void LogLineEdit::resizeEvent(QResizeEvent*) {
    // A narrower box can leave the caret beyond the right edge. A wider one keeps scroll_ as it
    // is.
    ensureCursorVisible();
}

// Only moving, selecting and copying are handled, so no key changes the text.
void LogLineEdit::keyPressEvent(QKeyEvent* event) {
    const int end = static_cast<int>(text_.size());
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (event->matches(QKeySequence::Copy)) {
        copy();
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
    } else {
        // An ignored key goes on to the parent widget.
        event->ignore();
    }
}

void LogLineEdit::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // A plain click puts the anchor at the caret, where a drag then begins; with Shift the old
    // anchor stays and the selection extends to the click.
    moveCursor(indexAt(event->position().toPoint().x()),
               event->modifiers().testFlag(Qt::ShiftModifier));
}

void LogLineEdit::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons().testFlag(Qt::LeftButton)) {
        moveCursor(indexAt(event->position().toPoint().x()), true);
    }
}

// As with other X11 text boxes, a mouse selection becomes the primary selection.
void LogLineEdit::mouseReleaseEvent(QMouseEvent* event) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Platforms without a primary selection report no support and are skipped; the ordinary
    // clipboard is left alone.
    if (event->button() == Qt::LeftButton && hasSelectedText() && clipboard->supportsSelection()) {
        clipboard->setText(selectedText(), QClipboard::Selection);
    }
}

void LogLineEdit::focusInEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    // Arriving by keyboard selects the whole text, ready to copy, unless a selection is still
    // there. A mouse click is left out because the press places the caret itself.
    if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
         reason == Qt::ShortcutFocusReason) &&
        !hasSelectedText()) {
        selectAll();
    }
    QWidget::focusInEvent(event);
}

void LogLineEdit::focusOutEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    // The selection survives a switch to another window and the opening of a popup; otherwise the
    // box's own context menu would leave Copy with nothing to copy.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
        anchor_ = cursor_;
    }
    // The base class repaints the widget, which removes the caret and the dropped selection from
    // view.
    QWidget::focusOutEvent(event);
}

void LogLineEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("&Copy"), this, &LogLineEdit::copy)
        ->setEnabled(hasSelectedText());
    menu.addSeparator();
    menu.addAction(QStringLiteral("Select All"), this, &LogLineEdit::selectAll)
        ->setEnabled(!text_.isEmpty());
    // exec returns only when the menu closes, so the menu can live on the stack.
    menu.exec(event->globalPos());
}

}  // namespace steptrace::ui
