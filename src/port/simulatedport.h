// The simulated plotter: port devices that keep what is written and read a settable status,
// for machines without a parallel port, for the tests and for the headless tool.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "port/portdevice.h"

namespace steptrace {

struct PortWrite {
    std::int64_t time;      // ms, read from the bus's clock at the write
    std::uint16_t address;  // I/O address of the output
    std::uint16_t value;    // the 16-bit word written

    friend bool operator==(const PortWrite&, const PortWrite&) = default;
};

// A machine wired to the simulated ports: it sees every byte that lands on a data register
// and drives every status register.
class SimulatedMachine {
public:
    virtual ~SimulatedMachine() = default;
    virtual void dataWritten(std::uint8_t data) = 0;
    virtual std::uint8_t status() const = 0;
};

// The I/O address space the simulated ports share: every register's last byte, and one status
// byte that every status register reads (the limit switches).
class SimulatedBus {
public:
    // `clock` stamps the kept writes (ms; 0 when none is given). Only when `keepWrites` is set
    // are the writes kept one by one: the program itself may run for hours, so by default the
    // bus keeps just their count and the registers.
    explicit SimulatedBus(std::function<std::int64_t()> clock = {}, bool keepWrites = false);

    // What every status register reads; 0x7F (all lines high: no limit switch) at the start.
    // With a machine attached, the machine drives it instead.
    void setStatus(std::uint8_t value);
    std::uint8_t status() const { return machine_ ? machine_->status() : status_; }

    // The machine behind every simulated port, or null for none. It must outlive its use here.
    void attach(SimulatedMachine* machine) { machine_ = machine; }
    SimulatedMachine* machine() const { return machine_; }

    // The last byte written at `address` (0 at the start).
    std::uint8_t dataRegister(std::uint16_t address) const { return registers_[address]; }
    std::size_t writeCount() const { return writeCount_; }
    // Every write in order; empty unless the bus keeps them.
    const std::vector<PortWrite>& writes() const { return writes_; }

    // One 16-bit output: the low byte to `address`, the high byte to `address` + 1.
    void record(std::uint16_t address, std::uint16_t value);

private:
    std::function<std::int64_t()> clock_;
    bool keepWrites_;
    std::uint8_t status_ = 0x7F;
    SimulatedMachine* machine_ = nullptr;
    std::vector<std::uint8_t> registers_;  // one byte per I/O address, allocated once
    std::size_t writeCount_ = 0;
    std::vector<PortWrite> writes_;
};

// One simulated parallel port: its status register (`base` + 1) reads the bus status, every
// other address reads back the last byte written there. A write that reaches its data register
// (`base`) goes on to the attached machine.
class SimulatedPort : public PortDevice {
public:
    SimulatedPort(SimulatedBus& bus, std::uint16_t base);

    void outWord(std::uint16_t address, std::uint16_t value) override;
    std::uint8_t inByte(std::uint16_t address) override;

private:
    SimulatedBus& bus_;
    std::uint16_t base_;
};

// Opens simulated ports on one bus, without a notice: the simulation was chosen on purpose.
class SimulatedPortFactory : public PortDeviceFactory {
public:
    explicit SimulatedPortFactory(SimulatedBus& bus);
    Opened open(std::uint16_t base) override;

private:
    SimulatedBus& bus_;
};

}  // namespace steptrace
