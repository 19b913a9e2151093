// A label that sizes itself to its text.
#include "ui/mainwindow/autosizelabel.h"

#include <QEvent>

namespace steptrace::ui {

AutoSizeLabel::AutoSizeLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setText(text);
}

void AutoSizeLabel::setText(const QString& text) {
    QLabel::setText(text);
    // adjustSize() keeps the size within minimumSize() and maximumSize().
    adjustSize();
}

// A new font changes the text's size as well.
void AutoSizeLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) adjustSize();
}

}  // namespace steptrace::ui
