// Program entry: one machine for the whole run, the main window, the message loop.
#include <QApplication>

#include "motion/machine.h"
#include "ui/tform1.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The machine outlives the window: both live until the message loop ends.
    steptrace::Machine machine;
    steptrace::ui::TForm1 Form1(machine);
    Form1.show();
    return app.exec();
}
