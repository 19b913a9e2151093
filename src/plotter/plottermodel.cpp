// The simulated plotter's steps, hard stops and limit switches.
#include "plotter/plottermodel.h"

#include <algorithm>
#include <bit>

namespace steptrace {

namespace {

// The status register with every input line high: no switch closed.
constexpr std::uint8_t kAllSwitchesOpen = 0x7F;

// The first point makes a box of zero size, so an unset box stays distinct from one at (0, 0).
void extend(std::optional<DrawBox>& box, std::int32_t x, std::int32_t y) {
    if (!box) {
        box = DrawBox{x, y, x, y};
        return;
    }
    box->minX = std::min(box->minX, x);
    box->minY = std::min(box->minY, y);
    box->maxX = std::max(box->maxX, x);
    box->maxY = std::max(box->maxY, y);
}

}  // namespace

PlotterModel::PlotterModel(PlotterGeometry geometry) {
    setGeometry(geometry);
}

void PlotterModel::setGeometry(PlotterGeometry geometry) {
    geometry_ = geometry;
    clearCounts();
    // Needs the new geometry_ already stored, since it takes the start position and the switch
    // limits from there.
    home();
}

void PlotterModel::clearCounts() {
    penDownSteps_ = 0;
    penUpSteps_ = 0;
    lostSteps_ = 0;
    switchClosures_ = 0;
    dots_ = 0;
    penDownStepsAtLowering_ = 0;
    drawBox_.reset();
}

void PlotterModel::home() {
    x_ = geometry_.startX;
    y_ = geometry_.startY;
    // Assigned without counting closures, so a start on a switch adds none. The register is kept,
    // so a pen that is down counts as touching the paper here.
    closed_ = switchesAt(x_, y_);
    inkedHere_ = penDown();
}

void PlotterModel::dataWritten(std::uint8_t data) {
    // Bits that are 1 now and were 0 before: 0101 followed by 0110 gives 0010. Writing the same
    // byte twice therefore makes no second step.
    const std::uint8_t rising = static_cast<std::uint8_t>(data & ~data_);
    const bool wasDown = penDown();
    data_ = data;
    const bool down = penDown();
    if (down && !wasDown) {
        // Lowered where the pen already touched (a pause lifts and lowers it in place), it
        // adds no ink: no dot then.
        lowered_ = !inkedHere_;
        inkedHere_ = true;
        penDownStepsAtLowering_ = penDownSteps_;
    } else if (!down && wasDown) {
        // Equal counts mean no pen-down step since the lowering. Lost steps are not counted, so a
        // pen lowered and raised against a hard stop still leaves a dot. This runs before the
        // steps below, while the head is still where the pen stood.
        if (lowered_ && penDownSteps_ == penDownStepsAtLowering_) dot();
        lowered_ = false;
    }
    // Steps use the pen state of this same write. If both step lines rise at once, X moves first
    // and Y follows as a separate step.
    if (rising & kXStepLine) step((data & kXDirectionLine) ? -1 : 1, 0, down);
    if (rising & kYStepLine) step(0, (data & kYDirectionLine) ? 1 : -1, down);
}

void PlotterModel::step(std::int32_t dx, std::int32_t dy, bool down) {
    PlotterStep made{x_, y_, x_ + dx, y_ + dy, down, false};
    // With width 8000 the head may reach x = 8020; the step to 8021 is lost, and position,
    // switches and ink state stay as they were.
    const bool pastHardStop =
        made.toX < -kHardStopOvertravel || made.toX > geometry_.width + kHardStopOvertravel ||
        made.toY < -kHardStopOvertravel || made.toY > geometry_.height + kHardStopOvertravel;
    if (pastHardStop) {
        made.toX = x_;
        made.toY = y_;
        made.lost = true;
        ++lostSteps_;
    } else {
        x_ = made.toX;
        y_ = made.toY;
        inkedHere_ = down;
        if (down) {
            ++penDownSteps_;
            extend(drawBox_, made.fromX, made.fromY);
            extend(drawBox_, made.toX, made.toY);
        } else {
            ++penUpSteps_;
        }
        const std::uint8_t closed = switchesAt(x_, y_);
        // Counts just the switches that were open before this step: moving from x = 1 to 0 adds
        // one closure, going on to -1 adds none.
        switchClosures_ += std::popcount(static_cast<unsigned>(closed & ~closed_));
        closed_ = closed;
    }
    if (observer_) observer_->onStep(made);
}

void PlotterModel::dot() {
    ++dots_;
    extend(drawBox_, x_, y_);
    if (observer_) observer_->onDot(x_, y_);
}

std::uint8_t PlotterModel::switchesAt(std::int32_t x, std::int32_t y) const {
    // Tested independently because a corner closes two switches: (0, 0) gives 1 | 4 = 5 with the
    // default area.
    std::uint8_t closed = 0;
    if (x <= 0) closed |= kSwitchMinusX;
    if (x >= geometry_.width) closed |= kSwitchPlusX;
    if (y <= 0) closed |= kSwitchMinusY;
    if (y >= geometry_.height) closed |= kSwitchPlusY;
    return closed;
}

// Built from the switches as last set by a step or by home(). With -X and +Y closed, 0x7F loses
// 0x20 and gains 0x80, giving 0xDF.
std::uint8_t PlotterModel::status() const {
    std::uint8_t value = kAllSwitchesOpen;
    if (closed_ & kSwitchMinusX) value &= ~0x20;  // PAPER END low
    if (closed_ & kSwitchPlusX) value &= ~0x10;   // SELECT low
    if (closed_ & kSwitchMinusY) value &= ~0x40;  // ACK low
    if (closed_ & kSwitchPlusY) value |= 0x80;    // BUSY low reads as bit 7 set
    return value;
}

}  // namespace steptrace
