// A window on its own machine, virtual clock and simulated plotter, with the open-file dialog
// and the error box answered by the test instead of a modal loop.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "motion/machine.h"
#include "port/portdevice.h"
#include "port/simulatedport.h"
#include "timing/ticktimer.h"
#include "timing/virtualclock.h"
#include "ui/mainwindow/errorbox.h"
#include "ui/mainwindow/tform1.h"
#include "ui/uitestsupport.h"

namespace steptrace::ui::test {

// The simulated plotter unless a test puts other port devices in its place before the
// window's first port access.
class ChosenPorts : public PortDeviceFactory {
public:
    explicit ChosenPorts(PortDeviceFactory& initial) : chosen_(&initial) {}
    void choose(PortDeviceFactory& factory) { chosen_ = &factory; }
    Opened open(std::uint16_t base) override { return chosen_->open(base); }

private:
    PortDeviceFactory* chosen_;
};

class FormFixture : public ::testing::Test {
protected:
    FormFixture() {
        form.setPlotFileChooser([this]() -> std::optional<QString> {
            ++dialogsShown;
            if (dialogAnswers.empty()) {
                ADD_FAILURE() << "the open-file dialog was shown without an answer ready";
                return std::nullopt;
            }
            const QString answer = dialogAnswers.takeFirst();
            if (answer.isEmpty()) return std::nullopt;
            return answer;
        });
        form.setErrorBox([this](const ErrorBoxContent& content) { errorBoxes.push_back(content); });
        // A load during a run asks first; the operator says yes unless a test says otherwise.
        form.setConfirmBox([this](const QString& question) {
            questions.push_back(question);
            return confirmAnswer;
        });
    }

    // The window's timers on the test's clock, made in the program's order, which is also the
    // order of ticks due at the same millisecond.
    FormTimers makeTimers() {
        FormTimers timers{clock.createTimer(), clock.createTimer(), clock.createTimer()};
        ThreadedTimer3 = timers.ThreadedTimer3.get();
        ThreadedTimer5 = timers.ThreadedTimer5.get();
        ThreadedTimer6 = timers.ThreadedTimer6.get();
        return timers;
    }

    VirtualClock clock;
    SimulatedBus bus{[this] { return clock.now(); }, true};
    SimulatedPortFactory simulatedPorts{bus};
    ChosenPorts ports{simulatedPorts};
    Machine machine;
    // The window's timers, owned by the window.
    TickTimer* ThreadedTimer3 = nullptr;
    TickTimer* ThreadedTimer5 = nullptr;
    TickTimer* ThreadedTimer6 = nullptr;
    TForm1 form{machine, makeTimers(), ports};
    QStringList dialogAnswers;  // an empty name: the operator cancels
    int dialogsShown = 0;
    std::vector<ErrorBoxContent> errorBoxes;
    QStringList questions;  // asked in the confirm box
    bool confirmAnswer = true;
};

}  // namespace steptrace::ui::test
