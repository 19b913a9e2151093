// The two port operations: addresses, one device per base, notices and failures.
#include "motion/portaccess.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "port/simulatedport.h"
#include "text/messages.h"

namespace steptrace {
namespace {

// Opens simulated ports and remembers every base it was asked for; its notice names the base.
class RecordingFactory : public PortDeviceFactory {
public:
    // Without withNotice the simulated port's own notice is passed on unchanged.
    explicit RecordingFactory(SimulatedBus& bus, bool withNotice = false)
        : simulated_(bus), withNotice_(withNotice) {}
    // Notes the base on every call, repeats included, so a base that was opened twice would appear
    // twice in the list.
    Opened open(std::uint16_t base) override {
        bases.push_back(base);
        Opened opened = simulated_.open(base);
        if (withNotice_) opened.notice = "notice for " + std::to_string(base);
        return opened;
    }
    std::vector<std::uint16_t> bases;

private:
    SimulatedPortFactory simulated_;
    bool withNotice_;
};

// A port that refuses every access with the reason "wire cut".
class FailingPort : public PortDevice {
public:
    // The error holds only the reason. The address in the final message has to be added by
    // PortAccess, which is what the failure test checks.
    void outWord(std::uint16_t, std::uint16_t) override { throw PortError("wire cut"); }
    std::uint8_t inByte(std::uint16_t) override { throw PortError("wire cut"); }
};

// Opening succeeds and only the accesses fail, so the tests reach the error path of an access and
// not that of an open.
class FailingFactory : public PortDeviceFactory {
public:
    Opened open(std::uint16_t) override { return {std::make_unique<FailingPort>(), {}, {}}; }
};

// The order of the members matters: the factory refers to the bus, and access to both run and
// factory, so each must be built before its user. The bus gets no time source, and true makes it
// keep its writes.
struct PortAccessTest : testing::Test {
    SimulatedBus bus{{}, true};
    RecordingFactory factory{bus};
    RunState run;
    PortAccess access{run, factory};
};

TEST_F(PortAccessTest, OutputAt278WritesTheWordThereAndZeroToTheStatusAddress) {
    bus.record(0x279, 0xFF00);  // something in 0x279 for the write to clear
    access.outPort(0x278, 19);
    EXPECT_EQ(factory.bases, std::vector<std::uint16_t>{0x278});
    // The record call above is writes()[0], so outPort's own write is at index 1. A size of 2 also
    // shows that outPort makes one word write and not one for each address.
    ASSERT_EQ(bus.writes().size(), 2u);
    EXPECT_EQ(bus.writes()[1].address, 0x278);
    EXPECT_EQ(bus.writes()[1].value, 19);
    EXPECT_EQ(bus.dataRegister(0x278), 0x13);
    EXPECT_EQ(bus.dataRegister(0x279), 0);
}

struct InputCase {
    const char* name;
    std::uint16_t port;
    std::uint16_t base;  // of the device that must have been opened
};

// PortAccessTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PortAccessInput : public PortAccessTest, public testing::WithParamInterface<InputCase> {};

TEST_P(PortAccessInput, ReadsTheStatusOfThePortBelow) {
    bus.setStatus(0x6F);
    // A status byte lies between 0 and 255, so -1 cannot come from a read. The 111 (0x6F) below
    // must have been stored by inPort, which delivers its result in the run state.
    run.status_byte = -1;
    access.inPort(GetParam().port);
    EXPECT_EQ(run.status_byte, 111);
    EXPECT_EQ(factory.bases, std::vector<std::uint16_t>{GetParam().base});
}

// The base is the port address minus one in 16 bits: 0x3BD gives 0x3BC, and 0x000 wraps round to
// 0xFFFF.
INSTANTIATE_TEST_SUITE_P(
    Bases, PortAccessInput,
    testing::Values(InputCase{"Base3BCReads3BD", 0x3BD, 0x3BC},
                    InputCase{"Base378Reads379", 0x379, 0x378},
                    // Before the first reset port_base is 0 and the poll reads address 1.
                    InputCase{"BaseZeroReadsOne", 0x001, 0x000},
                    InputCase{"AddressZeroWrapsToBaseFFFF", 0x000, 0xFFFF}),
    [](const auto& info) { return std::string(info.param.name); });

// Reads count towards the base below them, so 0x378 and 0x379 share a device, as do 0x278 and
// 0x279. Going back to 0x378 after 0x278 must find the first device still open. Of the six
// accesses four are writes, and the last one leaves 2 in the register.
TEST_F(PortAccessTest, OpensEachBaseOnceAndKeepsIt) {
    access.outPort(0x378, 1);
    access.inPort(0x379);
    access.outPort(0x378, 0);
    access.outPort(0x278, 4);
    access.inPort(0x279);
    access.outPort(0x378, 2);
    EXPECT_EQ(factory.bases, (std::vector<std::uint16_t>{0x378, 0x278}));
    EXPECT_EQ(bus.writeCount(), 4u);
    EXPECT_EQ(bus.dataRegister(0x378), 2);
}

TEST(PortAccessNotice, EachDeviceNoticeIsDeliveredOnce) {
    SimulatedBus bus;
    RecordingFactory factory(bus, true);
    RunState run;
    PortAccess access(run, factory);
    std::vector<std::string> notices;
    access.setOnNotice([&notices](const std::string& notice) { notices.push_back(notice); });

    // The first access to a base delivers its notice, whether it reads or writes. Five accesses on
    // two bases give two notices, with the bases in decimal: "notice for 888" and "notice for
    // 956".
    access.inPort(0x379);
    access.outPort(0x378, 1);
    access.inPort(0x379);
    access.outPort(0x3BC, 1);
    access.outPort(0x3BC, 0);
    EXPECT_EQ(notices, (std::vector<std::string>{"notice for " + std::to_string(0x378),
                                                 "notice for " + std::to_string(0x3BC)}));
}

TEST(PortAccessNotice, EachOpenBaseKeepsItsNoticeForLaterQuestions) {
    SimulatedBus bus;
    RecordingFactory factory(bus, true);
    RunState run;
    PortAccess access(run, factory);
    // A base that has not been opened yields an empty text, as 0x278 still does at the end. No
    // notice handler is set here, so the texts are kept whether or not anyone listens.
    EXPECT_EQ(access.noticeFor(0x378), "");
    access.inPort(0x379);
    access.outPort(0x3BC, 1);
    access.inPort(0x379);
    EXPECT_EQ(access.noticeFor(0x378), "notice for " + std::to_string(0x378));
    EXPECT_EQ(access.noticeFor(0x3BC), "notice for " + std::to_string(0x3BC));
    EXPECT_EQ(access.noticeFor(0x278), "");
}

// Opens simulated ports that carry the given description and notice.
class DescribedFactory : public PortDeviceFactory {
public:
    DescribedFactory(SimulatedBus& bus, std::string description, std::string notice)
        : bus_(bus), description_(std::move(description)), notice_(std::move(notice)) {}
    // Each base gets the same description and notice, so any difference between the delivered
    // texts comes from PortAccess.
    Opened open(std::uint16_t base) override {
        return {std::make_unique<SimulatedPort>(bus_, base), description_, notice_};
    }

private:
    SimulatedBus& bus_;
    std::string description_;
    std::string notice_;
};

struct NoticeCase {
    const char* name;
    const char* description;
    const char* notice;
    std::vector<std::string> expected;  // the texts after accesses at 0x278 and 0x378
};

class PortAccessNoticeText : public testing::TestWithParam<NoticeCase> {};

// A notice from the factory is delivered as it stands and takes precedence over the description.
// Without one the text names the base and the device, and with both empty nothing is delivered.
// The read at 0x379 is reported under its base, 0x378.
TEST_P(PortAccessNoticeText, SaysWhyTheHardwareIsNotUsedOrWhichDeviceIs) {
    SimulatedBus bus;
    DescribedFactory factory(bus, GetParam().description, GetParam().notice);
    RunState run;
    PortAccess access(run, factory);
    std::vector<std::string> notices;
    access.setOnNotice([&notices](const std::string& notice) { notices.push_back(notice); });
    access.outPort(0x278, 1);
    access.inPort(0x379);
    EXPECT_EQ(notices, GetParam().expected);
}

// HardwareRefused expects the same text twice, because notices are counted per base and not
// compared by their wording.
INSTANTIATE_TEST_SUITE_P(
    Devices, PortAccessNoticeText,
    testing::Values(NoticeCase{"Ppdev",
                               "/dev/parport0",
                               "",
                               {"Parallel port at 0x278: /dev/parport0",
                                "Parallel port at 0x378: /dev/parport0"}},
                    NoticeCase{"DirectIo",
                               "direct port I/O",
                               "",
                               {messages::portInUse(0x278, messages::directPortDevice()),
                                messages::portInUse(0x378, messages::directPortDevice())}},
                    NoticeCase{"SimulatedChosenOnPurpose",
                               "simulated plotter",
                               "",
                               {"Parallel port at 0x278: simulated plotter",
                                "Parallel port at 0x378: simulated plotter"}},
                    NoticeCase{"HardwareRefused",
                               "simulated plotter",
                               "no port here",
                               {"no port here", "no port here"}},
                    NoticeCase{"UnnamedDevice", "", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Turns the outcome into a text that EXPECT_EQ can compare. Only PortError is caught; another
// exception type leaves this function and fails the test. An operation that does not throw gives
// "no failure", which matches none of the expected messages.
std::string failureOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const PortError& e) {
        return e.what();
    }
    return "no failure";
}

TEST(PortAccessFailure, DeviceErrorsCarryTheAddressAndTheReason) {
    FailingFactory factory;
    RunState run;
    // A known value, so that the last check can show that a failed read leaves the previous status
    // in place.
    run.status_byte = 127;
    PortAccess access(run, factory);

    EXPECT_EQ(failureOf([&] { access.outPort(0x378, 19); }),
              messages::portAccessFailed(0x378, "wire cut"));
    EXPECT_EQ(failureOf([&] { access.inPort(0x379); }),
              messages::portAccessFailed(0x379, "wire cut"));
    // Spells the message out once, so a change to the wording or to the hexadecimal address in the
    // helper is noticed too. It also shows that a repeated access fails in the same way as the
    // first.
    EXPECT_EQ(failureOf([&] { access.inPort(0x379); }), "Port access at 0x379 failed (wire cut)");
    EXPECT_EQ(run.status_byte, 127);
}

}  // namespace
}  // namespace steptrace
