// Conversions between the program's single-byte texts and Qt's strings.
#pragma once

#include <QString>
#include <string>

namespace steptrace::ui {

// The program's texts are single bytes; each byte is shown as the Latin-1 character it
// stands for, so no byte of a plot file is lost on the way to the window.
inline QString toQString(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace steptrace::ui
