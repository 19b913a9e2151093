// A label that sizes itself to its text, within the minimum and maximum sizes it was given.
#pragma once

#include <QLabel>

namespace steptrace::ui {

// The window's labels grow and shrink with their text, like the designer's auto-size labels.
// Call setText through this class (not through QLabel) so the size follows the text.
class AutoSizeLabel : public QLabel {
    Q_OBJECT
public:
    explicit AutoSizeLabel(const QString& text, QWidget* parent);

public slots:
    void setText(const QString& text);

protected:
    void changeEvent(QEvent* event) override;
};

}  // namespace steptrace::ui
