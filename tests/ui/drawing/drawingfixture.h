// The main window of the form fixture with a drawing window wired as the program wires it:
// the plotter model behind the simulated port, the run's clock the test's virtual clock.
#pragma once

#include <QPushButton>
#include <QSpinBox>
#include <QString>
#include <QTemporaryDir>
#include <string>

#include "plotter/commandedport.h"
#include "plotter/plottermodel.h"
#include "ui/drawing/drawingwindow.h"
#include "ui/drawing/drawingwiring.h"
#include "ui/mainwindow/formfixture.h"
#include "ui/uitestsupport.h"

namespace steptrace::ui::test {

class DrawingFixture : public FormFixture {
protected:
    DrawingFixture() {
        bus.attach(&plotter);
        ports.choose(commandedPorts);
        connectDrawingWindow(form, drawing, commandedPorts);
        machine.settings.activationReset();
    }
    ~DrawingFixture() override { bus.attach(nullptr); }

    // Loads `content` through "Load file" and waits for its preview.
    void load(const std::string& content) {
        loadWithoutWaiting(content);
        ASSERT_TRUE(waitUntil([this] { return previewReady(); }, 20000));
    }
    void loadWithoutWaiting(const std::string& content) {
        const QString path = dir.filePath(QStringLiteral("plot%1.mind").arg(dialogsShown));
        writeFile(path, content);
        dialogAnswers.push_back(path);
        form.Loadfile1->trigger();
    }
    // Imports the drawing at `path` and waits until the worker is done with it.
    void importAndWait(const QString& path, const convert::ConvertOptions& options) {
        drawing.importDrawing(path, options);
        ASSERT_TRUE(waitUntil([this] { return !drawing.importing(); }, 60000));
    }
    bool previewReady() const {
        return !drawing.preview().computing() && drawing.preview().result().has_value();
    }
    // Sets the travel area and start in the window's settings and applies them.
    void applyGeometry(const PlotterGeometry& g) {
        drawing.Settings->TravelWidth->setValue(g.width);
        drawing.Settings->TravelHeight->setValue(g.height);
        drawing.Settings->StartX->setValue(g.startX);
        drawing.Settings->StartY->setValue(g.startY);
        drawing.Settings->Apply->click();
    }
    // Runs the virtual clock to `ms` and lets the window look at the plotter.
    void runUntil(std::int64_t ms) {
        clock.runUntil(ms);
        drawing.refresh();
    }

    PlotterModel plotter;
    // The devices behind the drawing window's factory: the simulated plotter unless a test
    // chooses a real port in its place.
    ChosenPorts devices{simulatedPorts};
    CommandedPortFactory commandedPorts{devices, plotter};
    DrawingWindow drawing{machine, plotter, drawingHooksFor(form, [this] { return clock.now(); })};
    QTemporaryDir dir;
};

}  // namespace steptrace::ui::test
