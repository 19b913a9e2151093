// The simulated plotter: a head with a pen that the data register's step lines move, in a
// travel area whose limit switches drive the status register.
//
// The model sees what a real plotter's drivers see: a step on each rising edge of an axis's
// step line, in the direction that the same write shows on that axis's direction line. Every
// write replaces the whole register, so an X write drops the Y step line (a falling edge, no
// step) and the other way round. Beyond each switch, a hard stop holds the head: a step that
// would pass it is lost, as a stalled motor loses it.
#pragma once

#include <cstdint>
#include <optional>

#include "port/datalines.h"
#include "port/simulatedport.h"

namespace steptrace {

// The machine's travel area and where the head stands when the program starts. All in steps.
struct PlotterGeometry {
    std::int32_t width = 8000;   // the +X switch closes at x >= width
    std::int32_t height = 6000;  // the +Y switch closes at y >= height
    std::int32_t startX = 4000;
    std::int32_t startY = 3000;

    bool operator==(const PlotterGeometry&) const = default;
};

// The switches, as bits of PlotterModel::closedSwitches().
enum PlotterSwitch : std::uint8_t {
    kSwitchMinusX = 1,  // x <= 0: PAPER END low
    kSwitchPlusX = 2,   // x >= width: SELECT low
    kSwitchMinusY = 4,  // y <= 0: ACK low
    kSwitchPlusY = 8,   // y >= height: BUSY low
};

// How far beyond a switch the hard stop lies, in steps.
inline constexpr std::int32_t kHardStopOvertravel = 20;

// [min x, min y, max x, max y] in steps.
struct DrawBox {
    std::int32_t minX = 0;
    std::int32_t minY = 0;
    std::int32_t maxX = 0;
    std::int32_t maxY = 0;

    bool operator==(const DrawBox&) const = default;
};

// One step the drivers were asked for, as the model carried it out.
struct PlotterStep {
    std::int32_t fromX, fromY;  // steps
    std::int32_t toX, toY;      // where the head ended: the same as from when the step was lost
    bool penDown;               // made by a write whose pen line was 0
    bool lost;                  // a hard stop held the head
};

// Told of every step, on the thread that writes the port. Must not throw.
class PlotterStepObserver {
public:
    virtual ~PlotterStepObserver() = default;
    virtual void onStep(const PlotterStep& step) = 0;
    // The pen was lowered and raised again without a step: a dot at (x, y).
    virtual void onDot(std::int32_t /*x*/, std::int32_t /*y*/) {}
};

class PlotterModel : public SimulatedMachine {
public:
    explicit PlotterModel(PlotterGeometry geometry = {});

    // A new travel area and start: the head goes to the start and everything is counted anew.
    void setGeometry(PlotterGeometry geometry);
    const PlotterGeometry& geometry() const { return geometry_; }
    // Puts the head back to the start position; the counts and the data register stay.
    void home();
    // Counts anew from here: steps, closures and the drawing's box; the head, the data register
    // and the switches stay.
    void clearCounts();

    void dataWritten(std::uint8_t data) override;
    // The status register: 127 with every switch open; closed switches clear or set their line.
    std::uint8_t status() const override;

    std::int32_t x() const { return x_; }  // steps
    std::int32_t y() const { return y_; }
    bool penDown() const { return (data_ & kPenLine) == 0; }
    std::uint8_t dataRegister() const { return data_; }
    std::uint8_t closedSwitches() const { return closed_; }

    std::int64_t penDownSteps() const { return penDownSteps_; }  // steps made, either axis
    std::int64_t penUpSteps() const { return penUpSteps_; }
    std::int64_t lostSteps() const { return lostSteps_; }  // steps a hard stop held
    // Times the pen was lowered and raised again in place, with no step between, where it had
    // not touched the paper yet.
    std::int64_t dots() const { return dots_; }
    // How often a switch went from open to closed; one closed at the start does not count.
    std::int64_t switchClosures() const { return switchClosures_; }
    // Both ends of every pen-down step, and every dot; none before the pen first drew.
    const std::optional<DrawBox>& drawBox() const { return drawBox_; }

    // At most one observer; null removes it. The observer must outlive its use here.
    void setStepObserver(PlotterStepObserver* observer) { observer_ = observer; }

private:
    void step(std::int32_t dx, std::int32_t dy, bool penDown);
    void dot();
    std::uint8_t switchesAt(std::int32_t x, std::int32_t y) const;

    PlotterGeometry geometry_;
    std::int32_t x_ = 0;  // steps
    std::int32_t y_ = 0;
    std::uint8_t data_ = 0;  // the data register: 0 when the program starts
    std::uint8_t closed_ = 0;
    std::int64_t penDownSteps_ = 0;
    std::int64_t penUpSteps_ = 0;
    std::int64_t lostSteps_ = 0;
    std::int64_t switchClosures_ = 0;
    std::int64_t dots_ = 0;
    // The pen went down by a write (not merely the register's 0 at start), and the
    // pen-down steps counted then.
    bool lowered_ = false;
    std::int64_t penDownStepsAtLowering_ = 0;
    bool inkedHere_ = false;  // the pen has touched the paper where the head now stands
    std::optional<DrawBox> drawBox_;
    PlotterStepObserver* observer_ = nullptr;
};

}  // namespace steptrace
