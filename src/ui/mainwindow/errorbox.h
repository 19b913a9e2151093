// The error box: how the window shows an exception that ended one of its handlers.
#pragma once

#include <QString>

class QWidget;

namespace steptrace::ui {

struct ErrorBoxContent {
    QString text;     // the message with the full-stop rule applied
    QString caption;  // the application's title, from the program file's name
};

// The text and caption of the box for an exception's message.
ErrorBoxContent errorBoxFor(const char* message);

// The stop-icon box with one OK button, its text shown as plain text. It is modal, so `parent` is
// disabled while it is shown, and its own event loop keeps the timer ticks running.
void showErrorBox(QWidget* parent, const ErrorBoxContent& content);

}  // namespace steptrace::ui
