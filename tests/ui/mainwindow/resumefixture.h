// A window with pause, "Start from record…" and the journal enabled, on the test's virtual
// clock and a simulated plotter; and the reference: the same plot run headless, without the
// window, from the activation reset's settings.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "motion/machine.h"
#include "motion/motioncontrol.h"
#include "motion/portaccess.h"
#include "plot/plotloader.h"
#include "plotter/plottermodel.h"
#include "port/simulatedport.h"
#include "timing/virtualclock.h"
#include "ui/mainwindow/formfixture.h"
#include "ui/mainwindow/virtualtimeline.h"

namespace steptrace::ui::test {

inline constexpr std::uint16_t kDataRegister = 0x378;  // the port base of the activation reset

// The uninterrupted run of a plot, headless.
struct Reference {
    std::vector<PortWrite> writes;
    std::size_t splitAt = 0;  // writes made before record `from` started
    std::int32_t fromX = 0;   // where the head stood when it started
    std::int32_t fromY = 0;
    std::map<int, std::int64_t> recordStartMs;  // when the run armed each record (by number)
    std::int32_t endX = 0;                      // where the head ended
    std::int32_t endY = 0;
    std::int64_t penDownSteps = 0;      // pen-down steps of the whole run
    std::int64_t penDownStepsFrom = 0;  // of those, made from record `from` on
};

inline Reference headlessRun(const QString& plotFile, int from) {
    Machine machine;
    machine.settings.activationReset();
    VirtualClock clock;
    SimulatedBus bus([&clock] { return clock.now(); }, true);
    PlotterModel plotter;
    bus.attach(&plotter);
    SimulatedPortFactory ports(bus);
    PortAccess port(machine.run, ports);
    const std::unique_ptr<TickTimer> poll = clock.createTimer();
    const std::unique_ptr<TickTimer> x = clock.createTimer();
    const std::unique_ptr<TickTimer> y = clock.createTimer();
    MotionControl motion(machine, {*poll, *x, *y}, port);
    LoadDisplay display;
    loadPlotFile(QFile::encodeName(plotFile).toStdString(), machine.plot,
                 machine.settings.speed_factor, display);
    Reference reference;
    std::int64_t downAtSplit = 0;
    // Record n sits at table index (n - 1) of a row of 254 records among 255 columns.
    const auto indexOf = [](int number) { return (number - 1) / 254 * 255 + (number - 1) % 254; };
    int next = 1;
    const auto noteArmed = [&] {
        for (; next <= 64770 && indexOf(next) <= machine.plot.table.cursor.index(); ++next) {
            reference.recordStartMs[next] = clock.now();
            if (next == from) {
                reference.splitAt = bus.writeCount();
                reference.fromX = plotter.x();
                reference.fromY = plotter.y();
                downAtSplit = plotter.penDownSteps();
            }
        }
    };
    motion.plot_diagram();
    noteArmed();
    while (motion.phase() == RunPhase::Running && clock.step()) noteArmed();
    reference.writes = bus.writes();
    reference.endX = plotter.x();
    reference.endY = plotter.y();
    reference.penDownSteps = plotter.penDownSteps();
    reference.penDownStepsFrom = plotter.penDownSteps() - downAtSplit;
    return reference;
}

class ResumeFixture : public FormFixture {
protected:
    ResumeFixture() {
        machine.settings.activationReset();
        bus.attach(&plotter);
        form.enableResume(timeline, plotter, journalPath());
        form.setRecordChooser([this](int proposed, int records) {
            recordProposed = proposed;
            recordsOffered = records;
            return chosenRecord;
        });
        form.setContinueBox([this](const QString& question) {
            offers.push_back(question);
            return continueAnswer;
        });
    }
    ~ResumeFixture() override { bus.attach(nullptr); }

    // Loads `content` through "Load file", answering the dialog with a new file.
    QString load(const std::string& content) {
        const QString path = dir.filePath(QStringLiteral("plot%1.mind").arg(dialogsShown));
        writeFile(path, content);
        dialogAnswers.push_back(path);
        form.Loadfile1->trigger();
        return path;
    }
    QString journalPath() const { return dir.filePath(QStringLiteral("state/steptrace/journal")); }
    // Runs the ticks while the run goes on.
    void runToEnd() {
        while (form.plotRunning() && clock.nextTickTime()) {
            timeline.runBefore(*clock.nextTickTime() + 1);
        }
    }

    QTemporaryDir dir;
    PlotterModel plotter;
    VirtualTimeline timeline{clock};
    std::optional<int> chosenRecord;  // the answer of "Start from record…"'s dialog
    int recordProposed = 0;
    int recordsOffered = 0;
    QStringList offers;  // the questions of the offer to continue
    TForm1::ContinueAnswer continueAnswer = TForm1::ContinueAnswer::Later;
};

}  // namespace steptrace::ui::test
