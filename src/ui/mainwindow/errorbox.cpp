// The error box: the stop icon, the message and one OK button.
#include "ui/mainwindow/errorbox.h"

#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>

#include "text/messages.h"
#include "ui/mainwindow/textconv.h"

namespace steptrace::ui {

ErrorBoxContent errorBoxFor(const char* message) {
    const QByteArray programPath = QFile::encodeName(QCoreApplication::applicationFilePath());
    return {toQString(messages::errorBoxText(message)),
            QFile::decodeName(
                QByteArray::fromStdString(messages::applicationTitle(programPath.toStdString())))};
}

void showErrorBox(QWidget* parent, const ErrorBoxContent& content) {
    QMessageBox box(QMessageBox::Critical, content.caption, content.text, QMessageBox::Ok, parent);
    // A message quotes plot text, which may look like markup ("'<b>' is not a valid integer
    // value"): the box shows it character for character.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace steptrace::ui
