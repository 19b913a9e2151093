// Helpers for the window tests: waiting on Qt's event loop, showing windows, plot files.
#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QString>
#include <QWidget>
#include <functional>
#include <ostream>
#include <string>

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace steptrace::ui::test {

// Runs Qt's events until `done` holds or `milliseconds` have passed; whether it holds.
inline bool waitUntil(const std::function<bool()>& done, int milliseconds = 2000) {
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Shows `window` and waits until it is the active window.
inline bool showActive(QWidget& window) {
    window.show();
    window.activateWindow();
    return waitUntil([&window] { return window.isActiveWindow(); });
}

inline void writeFile(const QString& path, const std::string& bytes) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

}  // namespace steptrace::ui::test
