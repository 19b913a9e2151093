// Helper of the kill-and-continue test: the main window as the program sets it up, on the
// real-time schedule with the simulated plotter and the journal under $XDG_STATE_HOME, writing
// every step the plotter makes to STEPS_FILE ("penDown fromX fromY toX toY" a line, penDown 1
// or 0, written through at once, so that a kill loses none).
//
//     continue_window start PLOTFILE STEPS_FILE [KILL_AT]
//                                                 loads the plot and presses "Start plotter";
//                                                 runs until it is killed, or kills itself with
//                                                 SIGKILL inside the port write of step KILL_AT
//                                                 (counted from 1), once that step is written
//     continue_window continue STEPS_FILE X Y     the plotter's head at (X, Y): takes the offer
//                                                 to continue with the head where it stopped,
//                                                 and exits 0 at the run's end
//
// An error box, or no offer where one is expected, makes it exit with status 3.
#include <fcntl.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "motion/machine.h"
#include "plotter/plottermodel.h"
#include "port/simulatedport.h"
#include "resume/journal.h"
#include "resume/runtimeline.h"
#include "timing/realtimeschedule.h"
#include "ui/mainwindow/tform1.h"

namespace {

class AllSteps final : public steptrace::PlotterStepObserver {
public:
    AllSteps(const char* path, long killAt)
        : fd_(::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600)), killAt_(killAt) {}
    ~AllSteps() override { ::close(fd_); }
    void onStep(const steptrace::PlotterStep& step) override {
        const std::string line = std::string(step.penDown ? "1 " : "0 ") +
                                 std::to_string(step.fromX) + ' ' + std::to_string(step.fromY) +
                                 ' ' + std::to_string(step.toX) + ' ' + std::to_string(step.toY) +
                                 '\n';
        if (::write(fd_, line.data(), line.size()) < 0) std::abort();
        if (++steps_ == killAt_) ::raise(SIGKILL);
    }

private:
    int fd_;
    long killAt_;  // 0: never
    long steps_ = 0;
};

}  // namespace

int main(int argc, char* argv[]) {
    const bool start = (argc == 4 || argc == 5) && std::string(argv[1]) == "start";
    const bool resume = argc == 5 && std::string(argv[1]) == "continue";
    if (!start && !resume) {
        std::fprintf(stderr,
                     "usage: continue_window start PLOTFILE STEPS_FILE [KILL_AT]\n"
                     "       continue_window continue STEPS_FILE X Y\n");
        return 2;
    }
    QApplication app(argc, argv);
    steptrace::Machine machine;
    steptrace::PlotterGeometry geometry;
    if (resume) {
        geometry.startX = std::atoi(argv[3]);
        geometry.startY = std::atoi(argv[4]);
    }
    steptrace::PlotterModel plotter(geometry);
    AllSteps steps(argv[2 + (start ? 1 : 0)], start && argc == 5 ? std::atol(argv[4]) : 0);
    plotter.setStepObserver(&steps);
    steptrace::SimulatedBus bus;
    bus.attach(&plotter);
    steptrace::SimulatedPortFactory ports(bus);
    steptrace::RealTimeSchedule schedule(true);
    steptrace::ScheduleTimeline timeline(schedule);
    steptrace::ui::TForm1 form(
        machine,
        {schedule.createTimer(), schedule.createTimer(), schedule.createTimer(), &schedule}, ports);
    form.enableResume(timeline, plotter,
                      QString::fromStdString(steptrace::journalPath(std::getenv("XDG_STATE_HOME"),
                                                                    std::getenv("HOME"))));
    form.setErrorBox([](const steptrace::ui::ErrorBoxContent& box) {
        std::fprintf(stderr, "error box: %s\n", qPrintable(box.text));
        QCoreApplication::exit(3);
    });
    bool offered = false;
    form.setContinueBox([&offered](const QString& question) {
        std::printf("%s\n", qPrintable(question));
        std::fflush(stdout);
        offered = true;
        return steptrace::ui::TForm1::ContinueAnswer::WhereItStopped;
    });
    if (start) {
        const QString plot = QString::fromLocal8Bit(argv[2]);
        form.setPlotFileChooser([plot] { return std::optional(plot); });
    }
    schedule.exclusive([&schedule] { schedule.resumeTimeline(std::chrono::microseconds(0)); });
    form.show();
    form.activateWindow();
    // Once the window is active its activation reset has set the speed, as in the program, and
    // the offer to continue has been made.
    bool acted = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &form, [&] {
        if (!form.isActiveWindow()) return;
        if (!acted) {
            acted = true;
            if (start) {
                form.Loadfile1->trigger();
                form.Button1->click();
                std::printf("started\n");
                std::fflush(stdout);
            } else if (!offered) {
                QCoreApplication::exit(3);
            }
            return;
        }
        if (!resume || form.plotRunning()) return;
        form.keepJournal();
        QCoreApplication::exit(0);
    });
    poll.start(20);
    const int status = app.exec();
    schedule.shutDown();
    return status;
}
