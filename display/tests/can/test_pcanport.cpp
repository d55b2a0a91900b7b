// The PEAK adapter through the tests' stand-in for PEAK's library (every step of open, the
// frames of both kinds of channel, clamps of what the library answers, reset, wake, bus check,
// the channel list) and, with the library absent, through SocketCAN interfaces of a fake
// machine.

#include "can/display_pcanbackends.h"
#include "can/display_pcanbasiclibrary.h"
#include "can/display_pcanport.h"

#include "can/test_socketcanfixture.h"
#include "display_fakepcanbasic.h"
#include "ports/test_portmonitorsink.h"

#include "testsupport_logging.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <linux/can/error.h>

namespace {

using displaytest::FakePcanReceived;
using displaytest::FakePcanScript;
using displaytest::RecordingSink;
using kelm::CanBitTiming;
using kelm::CanFrameFlags;
using kelm::CanFrameKind;
using kelm::CanPortFrame;
using kelm::PcanStatus;
using kelm::PCanPort;
using kelm::PortMonitorKind;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using namespace std::chrono_literals;

constexpr int UsbChannel1 = 0x51;

// The data bytes count up from 1, so byte 11 of a 12-byte frame holds 12. The length is stored as
// given, which lets a test ask for lengths the port has to refuse.
CanPortFrame frame(std::uint32_t id, std::uint32_t kind, std::uint8_t length, std::uint8_t flags = 0)
{
    CanPortFrame f;
    f.id = id;
    f.kind = kind;
    f.flags = flags;
    f.length = length;
    for (std::uint8_t i = 0; i < length && i < 64; ++i)
        f.data[i] = static_cast<std::uint8_t>(i + 1);
    return f;
}

std::vector<std::string> payloads(const RecordingSink& sink)
{
    std::vector<std::string> texts;
    for (const auto& e : sink.entries())
        texts.push_back(e.payload);
    return texts;
}

// The stand-in library in place of PEAK's, scripted afresh for each test.
class PCanPortLibrary : public testing::Test
{
protected:
    // The path has to be set before a port is made. The fixture does not own the script, so reset
    // clears whatever an earlier test may have left in it.
    void SetUp() override
    {
        kelm::setPcanBasicLibraryPath(kelm::String::fromUtf8(DISPLAY_FAKE_PCANBASIC));
        script = displaytest::fakePcanScript(DISPLAY_FAKE_PCANBASIC);
        ASSERT_NE(script, nullptr);
        script->reset();
    }
    void TearDown() override { kelm::setPcanBasicLibraryPath({}); }

    // Features and monitor are set before open, which reads the first and reports to the second.
    // The checks are EXPECT, since a fatal ASSERT cannot be used in a function that returns a
    // value.
    std::unique_ptr<PCanPort> makeOpenPort(std::uint32_t features = 0,
                                           CanBitTiming timing = CanBitTiming::classic(500000))
    {
        script->features = features;
        auto port = std::make_unique<PCanPort>(UsbChannel1);
        port->setMonitor(sink);
        EXPECT_TRUE(port->usesLibrary());
        EXPECT_EQ(port->open(timing), PcanStatus::Ok);
        return port;
    }

    FakePcanScript* script = nullptr;
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    std::shared_ptr<testsupport::RecordedLog> log = std::make_shared<testsupport::RecordedLog>();
    // The initialiser uses log, so log has to be declared above it.
    testsupport::ScopedLogger logger{testsupport::recordingLogger(log)};
};

TEST_F(PCanPortLibrary, ClassicOpenStepByStep)
{
    const auto port = makeOpenPort();
    EXPECT_TRUE(port->isOpen());
    EXPECT_EQ(script->btr0btr1, 0x001C);
    EXPECT_EQ(script->initializedHandle, UsbChannel1);
    EXPECT_THAT(payloads(*sink), ElementsAre("API: 4.7.0.0", "Feature Flags: 00", "Driver: PCAN-Basic driver 8.16.0"));
    EXPECT_THAT(log->lines, Contains(HasSubstr("<Info> :PCAN API Version: 4.7.0.0")));
    EXPECT_THAT(log->lines, Contains(HasSubstr("<Info> :CAN_Initialize result: 0")));
    EXPECT_THAT(log->lines, Contains(HasSubstr("<Info> :PCAN Driver Version: PCAN-Basic driver 8.16.0")));
    EXPECT_THAT(script->calls, ElementsAre("CAN_Initialize", "CAN_Reset"));
    using P = kelm::PcanParameters;
    EXPECT_THAT(script->setValues, ElementsAre(std::pair{P::BusOffAutoReset, 1u}, std::pair{P::MessageFilter, 1u}));

    // Opening again closes first.
    EXPECT_EQ(port->open(CanBitTiming::classic(90000)), PcanStatus::Ok);
    EXPECT_EQ(script->btr0btr1, 0xC34E);
    // The first open left two calls, so index 2 is the first call of the second open: the channel
    // is released before it is initialised again.
    EXPECT_EQ(script->calls[2], "CAN_Uninitialize");
    port->close();
    EXPECT_FALSE(port->isOpen());
    EXPECT_EQ(script->initializedHandle, 0);
}

TEST_F(PCanPortLibrary, ACautionFromInitialisationOpensThePort)
{
    // makeOpenPort expects Ok from open, so the caution does not reach the caller; it shows only
    // in the monitor and the log.
    script->initializeResult = PcanStatus::Caution;
    const auto port = makeOpenPort();
    EXPECT_TRUE(port->isOpen());
    const auto entries = sink->entries();
    const auto caution = std::find_if(entries.begin(), entries.end(), [](const auto& e) {
        return e.payload == "CAUTION: Channel has been initialized but at a different bit rate to the requested rate.";
    });
    ASSERT_NE(caution, entries.end());
    EXPECT_EQ(caution->record.kind, PortMonitorKind::ErrorText);
    EXPECT_THAT(log->lines, Contains(HasSubstr("CAN_Initialize result: 33554432")));
}

TEST_F(PCanPortLibrary, FailuresOfOpen)
{
    script->initializeResult = PcanStatus::HwInUse;
    PCanPort busy(UsbChannel1);
    EXPECT_EQ(busy.open(CanBitTiming::classic(500000)), PcanStatus::HwInUse);
    EXPECT_FALSE(busy.isOpen());

    PCanPort invalid(-1);
    // A negative channel is kept as it is, while 0x141 below is cut to its low 8 bits.
    EXPECT_EQ(invalid.channel(), -1);
    EXPECT_EQ(invalid.open(CanBitTiming::classic(500000)), PcanStatus::IllParamVal);
    EXPECT_THAT(log->lines, Contains(HasSubstr("<Info> :PCanPort open: channel is invalid.")));
    // The one call comes from the busy port, which also shows that no reset follows a failed
    // initialisation.
    EXPECT_THAT(script->calls, ElementsAre("CAN_Initialize")) << "the invalid channel initialises nothing";

    // A channel version that cannot be read is logged with its code; the port opens.
    script->reset();
    script->channelVersionResult = PcanStatus::IllHw;
    PCanPort port(0x141);   // the low 8 bits: 0x41
    EXPECT_EQ(port.channel(), 0x41);
    EXPECT_EQ(port.open(CanBitTiming::classic(500000)), PcanStatus::Ok);
    EXPECT_THAT(log->lines, Contains(HasSubstr("<Info> :CAN_GetValue(PCAN_CHANNEL_VERSION) failed with code: 5120")));
}

TEST_F(PCanPortLibrary, FdChannelsOpenAtTheSolversTiming)
{
    const auto port = makeOpenPort(kelm::PcanFeatureFdCapable | 0x1F0, CanBitTiming{500000, 2000000, 87.5, 87.5});
    // 80 MHz divided by 2 gives 40 MHz. The nominal bit has 1 + 69 + 10 = 80 quanta, which is
    // 500000 bit/s with the sample at 70 of 80, or 87.5 percent. The data bit has 1 + 17 + 2 = 20
    // quanta, which is 2000000 bit/s; its sample lies at 18 of 20, or 90 percent, as 20 quanta
    // cannot hit 87.5.
    EXPECT_EQ(script->fdBitRate, "f_clock=80000000, nom_brp=2, nom_tseg1=69, nom_tseg2=10, nom_sjw=10, data_brp=2, "
                                 "data_tseg1=17, data_tseg2=2, data_sjw=2");
    EXPECT_THAT(payloads(*sink), Contains("Feature Flags: 01F1"));

    // A data rate no prescaler reaches gives the library an empty text, which it refuses.
    PCanPort unmet(UsbChannel1);
    // 80 MHz over 3100000 is about 25.8, not a whole number of clocks per bit, so no timing meets
    // the rate exactly.
    EXPECT_NE(unmet.open(CanBitTiming{500000, 3100000, 87.5, 87.5}), PcanStatus::Ok);
    EXPECT_EQ(script->fdBitRate, "");
}

TEST_F(PCanPortLibrary, FdWritesTakeOnlyCanFdLengths)
{
    const auto port = makeOpenPort(kelm::PcanFeatureFdCapable);
    // CAN FD has a length code for 8 and one for 12 but none between, so 9 is refused before the
    // library is called, as the empty list shows.
    EXPECT_EQ(port->write(frame(0x10, CanFrameKind::Standard, 9, CanFrameFlags::Fd)), PcanStatus::IllParamVal);
    EXPECT_TRUE(script->writtenFd.empty());
    const auto entries = sink->entries();
    ASSERT_EQ(std::count_if(entries.begin(), entries.end(),
                            [](const auto& e) { return e.record.kind == PortMonitorKind::SendError; }),
              1);

    ASSERT_EQ(port->write(frame(0x18FF50E5, CanFrameKind::Extended, 12, CanFrameFlags::Fd | CanFrameFlags::BitRateSwitch)),
              PcanStatus::Ok);
    ASSERT_EQ(script->writtenFd.size(), 1u);
    const kelm::PcanMessageFd& sent = script->writtenFd[0];
    // 12 bytes are code 9, the first code that differs from its length.
    EXPECT_EQ(sent.dlc, 9);
    EXPECT_EQ(sent.type, kelm::PcanMessageType::Extended | kelm::PcanMessageType::Fd | kelm::PcanMessageType::BitRateSwitch);
    EXPECT_EQ(sent.data[11], 12);
    // BRS alone is no FD frame.
    ASSERT_EQ(port->write(frame(0x11, CanFrameKind::Standard, 8, CanFrameFlags::BitRateSwitch)), PcanStatus::Ok);
    // The channel is an FD one, so even a classic frame goes out through the FD write; the switch
    // flag is dropped because the frame lacks the Fd flag.
    EXPECT_EQ(script->writtenFd[1].type, 0);
    EXPECT_EQ(script->writtenFd[1].dlc, 8);
    // The sent entry carries the frame's header.
    const auto last = sink->entries().back();
    EXPECT_EQ(last.record.kind, PortMonitorKind::Sent);
    EXPECT_EQ(last.record.frameInfo[0], 0x11);
    EXPECT_EQ(last.record.frameInfo[16], 1);
}

TEST_F(PCanPortLibrary, ClassicWritesAndTheLibrarysRefusal)
{
    const auto port = makeOpenPort();
    ASSERT_EQ(port->write(frame(0x7DF, CanFrameKind::Remote, 0)), PcanStatus::Ok);
    EXPECT_EQ(script->written[0].type, kelm::PcanMessageType::Remote);
    EXPECT_EQ(port->write(frame(0x10, CanFrameKind::Standard, 12)), PcanStatus::IllParamVal)
        << "a classic message holds 8 bytes";
    // The refused frame never reached the library, so the remote frame is still the only one
    // written.
    EXPECT_EQ(script->written.size(), 1u);
    script->writeResult = PcanStatus::QxmtFull;
    // The library's own code comes back unchanged, and the monitor records a SendError, as it does
    // for a refusal by the port itself.
    EXPECT_EQ(port->write(frame(0x10, CanFrameKind::Standard, 1)), PcanStatus::QxmtFull);
    EXPECT_EQ(sink->entries().back().record.kind, PortMonitorKind::SendError);
}

TEST_F(PCanPortLibrary, ReceivedFramesAreClampedToWhatAFrameCanBe)
{
    const auto port = makeOpenPort();
    FakePcanReceived twelve;
    // The message claims 12 bytes but holds 8, and its identifier has all 32 bits set. Both are
    // cut: to 8 bytes, and to the 29 bits of an extended identifier.
    twelve.classic = {0xFFFFFFFF, kelm::PcanMessageType::Extended, 12, {1, 2, 3, 4, 5, 6, 7, 8}};
    twelve.classicTime = {5, 1, 7};
    script->queue(twelve);
    CanPortFrame got;
    std::uint64_t stamp = 0;
    ASSERT_EQ(port->read(&got, &stamp, 0), PcanStatus::Ok);
    EXPECT_EQ(got.length, 8);
    EXPECT_EQ(got.id, 0x1FFFFFFFu);
    EXPECT_EQ(got.kind, CanFrameKind::Extended);
    // The time was given as 5 milliseconds, 1 overflow and 7 microseconds. An overflow stands for
    // 2^32 ms, so the stamp is 4294967301 ms and 7 microseconds, or 4294967301007000 ns. The sum
    // needs 64 bits, as the milliseconds alone no longer fit in 32.
    EXPECT_EQ(stamp, 7 * 1000 + ((std::uint64_t(1) << 32) + 5) * 1000000);
    EXPECT_EQ(sink->entries().back().record.kind, PortMonitorKind::Received);
    // The header is built from the clamped identifier: 0x1FFFFFFF with the extended mark is
    // 0x9FFFFFFF, and its top byte is 0x9F.
    EXPECT_EQ(sink->entries().back().record.frameInfo[3], 0x9F);

    FakePcanReceived remote;
    remote.classic = {0xFFFF, kelm::PcanMessageType::Remote, 0, {}};
    script->queue(remote);
    // Without a place for the time stamp the frame is stored and no time is written.
    ASSERT_EQ(port->read(&got, nullptr, 0), PcanStatus::Ok);
    EXPECT_EQ(got.kind, CanFrameKind::Remote);
    EXPECT_EQ(got.id, 0x7FFu);
    // Without a place for the frame it goes to the spare frame.
    script->queue(remote);
    ASSERT_EQ(port->read(nullptr, &stamp, 0), PcanStatus::Ok);
    // The read before took the frame out although the caller gave no place for it, so nothing is
    // left. The UDP port would have kept it queued.
    EXPECT_EQ(port->read(&got, &stamp, 0), PcanStatus::QrcvEmpty);
}

TEST_F(PCanPortLibrary, FdChannelsReadFdMessages)
{
    const auto port = makeOpenPort(kelm::PcanFeatureFdCapable);
    FakePcanReceived fd;
    fd.fd = true;
    fd.message.id = 0x123;
    fd.message.type = kelm::PcanMessageType::Fd | kelm::PcanMessageType::BitRateSwitch;
    fd.message.dlc = 13;
    fd.message.data[31] = 0x31;
    fd.fdTime = 123456;
    script->queue(fd);
    fd.message.dlc = 200;   // no such code: the longest frame
    script->queue(fd);
    CanPortFrame got;
    std::uint64_t stamp = 0;
    ASSERT_EQ(port->read(&got, &stamp, 0), PcanStatus::Ok);
    EXPECT_EQ(got.length, 32);
    EXPECT_EQ(got.data[31], 0x31);
    EXPECT_EQ(got.flags, CanFrameFlags::Fd | CanFrameFlags::BitRateSwitch);
    // An FD message carries a single count of microseconds, so 123456 becomes 123456000 ns.
    EXPECT_EQ(stamp, 123456000u);
    ASSERT_EQ(port->read(&got, &stamp, 0), PcanStatus::Ok);
    EXPECT_EQ(got.length, 64);
}

TEST_F(PCanPortLibrary, ResetStatusFlushAndTheBusCheck)
{
    PCanPort closed(UsbChannel1);
    closed.setMonitor(sink);
    EXPECT_EQ(closed.resetBus(), PcanStatus::IllMode);
    EXPECT_FALSE(closed.isBusOk());
    CanPortFrame got;
    EXPECT_EQ(closed.read(&got, nullptr, 0), PcanStatus::Initialize) << "the library's answer for a closed channel";
    EXPECT_EQ(sink->entries().back().record.kind, PortMonitorKind::ReceiveError);

    const auto port = makeOpenPort();
    EXPECT_FALSE(port->isBusOk());
    script->conditions[UsbChannel1] = 1;
    // The answer follows the condition of the channel and not merely whether the port is open.
    EXPECT_TRUE(port->isBusOk());
    script->resetResult = PcanStatus::BusLight;
    script->setValues.clear();
    EXPECT_EQ(port->resetBus(), PcanStatus::BusLight);
    using P = kelm::PcanParameters;
    // The hard reset setting is switched on and then taken back, and this happens even though the
    // reset itself reports BusLight.
    EXPECT_THAT(script->setValues, ElementsAre(std::pair{P::HardResetStatus, 1u}, std::pair{P::HardResetStatus, 0u}));
    script->statusResult = PcanStatus::BusOff;
    EXPECT_EQ(port->status(), PcanStatus::BusOff);
    // BusLight is the scripted answer of the library's reset, so flush goes through the same call.
    EXPECT_EQ(port->flush(), PcanStatus::BusLight);

    const CanBitTiming runs = port->bitTiming(CanBitTiming{90000, 2000000, 60.0, 70.0});
    // On a classic channel both rates are that of the table row nearest to 90000, and both sample
    // points are 87.5, whatever was asked for the data phase.
    EXPECT_EQ(runs.nominalBitRate, 95238u);
    EXPECT_EQ(runs.dataBitRate, 95238u);
    EXPECT_EQ(runs.nominalSamplePoint, 87.5);
    EXPECT_EQ(runs.dataSamplePoint, 87.5);
}

TEST_F(PCanPortLibrary, ChannelListFromTheLibrary)
{
    script->conditions = {{0x41, 1}, {0x48, 2}, {0x51, 1}, {0x52, 0}};
    script->hardwareNames = {{0x51, "PCAN-USB FD"}};
    const std::vector<kelm::PcanChannelInfo> channels = kelm::enumeratePcanChannels();
    // 0x52 has condition 0 and is left out; conditions 1 and 2 are both listed.
    ASSERT_EQ(channels.size(), 3u);
    EXPECT_EQ(channels[0].handle, 0x41);
    // Only 0x51 has a scripted hardware name; the others get the standard name of their handle,
    // where 0x41 is channel 1 and 0x48 channel 8.
    EXPECT_EQ(channels[0].name, kelm::String(L"PCAN-PCI interface, channel 1"));
    EXPECT_EQ(channels[1].name, kelm::String(L"PCAN-PCI interface, channel 8"));
    EXPECT_EQ(channels[2].handle, 0x51);
    EXPECT_EQ(channels[2].name, kelm::String(L"PCAN-USB FD"));
    EXPECT_EQ(kelm::pcanStandardChannelName(0x58), kelm::String(L"PCAN-USB interface, channel 8"));
    // The USB handles run from 0x51 to 0x58, so 0x59 has no name, and 0x40 lies just below the
    // first PCI handle.
    EXPECT_EQ(kelm::pcanStandardChannelName(0x59), kelm::String());
    EXPECT_EQ(kelm::pcanStandardChannelName(0x40), kelm::String());
}

// A reader blocked on one thread while others wake it, queue frames and write.
class PCanPortThreads : public PCanPortLibrary
{
};

TEST_F(PCanPortThreads, WakeEndsAReadAndFramesEndTheWait)
{
    const auto port = makeOpenPort();
    std::atomic<kelm::CanStatus> woken{0xFFFFFFFF};
    std::thread reader([&] {
        CanPortFrame got;
        woken = port->read(&got, nullptr, 30000);
    });
    // Gives the reader time to enter its wait, so that wakeReader meets a blocked read.
    std::this_thread::sleep_for(20ms);
    port->wakeReader();
    reader.join();
    EXPECT_EQ(woken.load(), PcanStatus::QrcvEmpty);

    // The library's receive event ends a wait when a frame comes.
    std::thread sender([&] {
        std::this_thread::sleep_for(20ms);
        FakePcanReceived one;
        one.classic = {0x64, 0, 1, {9}};
        script->queue(one);
        // Writes from this thread while the main thread may still be inside read on the same port.
        port->write(frame(0x65, CanFrameKind::Standard, 1));
    });
    CanPortFrame got;
    EXPECT_EQ(port->read(&got, nullptr, 30000), PcanStatus::Ok);
    EXPECT_EQ(got.id, 0x64u);
    sender.join();
}

// No library: the channels are SocketCAN interfaces of a fake machine.
class PCanPortSocketCan : public testing::Test
{
protected:
    void SetUp() override
    {
        // Nothing can be loaded from this path, so the port falls back to SocketCAN.
        kelm::setPcanBasicLibraryPath(L"/nonexistent/libpcanbasic.so");
        // The interfaces are added out of index order, so that the handle test proves the sorting.
        // The false makes can9 an interface that is down.
        sysfs.add("can1", 5, "peak_usb");
        sysfs.add("can0", 4, "peak_usb");
        sysfs.add("vcan0", 3, "");
        sysfs.add("can9", 9, "peak_pciefd", false);
        sysfs.add("can8", 8, "peak_pci");
    }
    void TearDown() override { kelm::setPcanBasicLibraryPath({}); }

    displaytest::FakeSysfs sysfs;
    displaytest::FakeSocketCan system;
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
};

TEST_F(PCanPortSocketCan, HandlesAreInterfacesOfTheirDriversInIndexOrder)
{
    // Handles count up from the first of their group in index order: index 4 gets 0x51 and index 5
    // gets 0x52. vcan0 has the lowest index and gets no handle.
    EXPECT_EQ(kelm::pcanSocketCanInterface(0x51)->name, "can0");
    EXPECT_EQ(kelm::pcanSocketCanInterface(0x52)->name, "can1");
    EXPECT_FALSE(kelm::pcanSocketCanInterface(0x53));
    // The drivers peak_pci and peak_pciefd share the group that starts at 0x41, and can9 has its
    // handle although it is down.
    EXPECT_EQ(kelm::pcanSocketCanInterface(0x41)->name, "can8");
    EXPECT_EQ(kelm::pcanSocketCanInterface(0x42)->name, "can9");
    EXPECT_FALSE(kelm::pcanSocketCanInterface(0x43));
    EXPECT_FALSE(kelm::pcanSocketCanInterface(0x50));

    std::vector<std::pair<int, std::string>> listed;
    for (const kelm::PcanChannelInfo& c : kelm::enumeratePcanChannels())
        listed.emplace_back(c.handle, c.name.toUtf8());
    EXPECT_THAT(listed, ElementsAre(std::pair{0x41, std::string("can8")}, std::pair{0x42, std::string("can9")},
                                    std::pair{0x51, std::string("can0")}, std::pair{0x52, std::string("can1")}));
}

TEST_F(PCanPortSocketCan, OpenReadWriteThroughTheInterface)
{
    // Index 4 is can0, handle 0x51. It runs at 250000 while the port asks for 480000, so open
    // succeeds and reports the difference.
    system.bitRates[4] = 250000;
    PCanPort port(0x51);
    port.setMonitor(sink);
    EXPECT_FALSE(port.usesLibrary());
    EXPECT_EQ(port.resetBus(), PcanStatus::IllMode);
    ASSERT_EQ(port.open(CanBitTiming::classic(480000)), PcanStatus::Ok);
    EXPECT_THAT(payloads(*sink), ElementsAre(HasSubstr("CAUTION: Channel has been initialized")));
    EXPECT_TRUE(port.isBusOk());

    canfd_frame in{};
    in.can_id = 0x300;
    in.len = 1;
    system.send(4, in);
    CanPortFrame got;
    std::uint64_t stamp = 0;
    ASSERT_EQ(port.read(&got, &stamp, 1000), PcanStatus::Ok);
    EXPECT_EQ(got.id, 0x300u);
    EXPECT_NE(stamp, 0u);
    ASSERT_EQ(port.write(frame(0x301, CanFrameKind::Extended, 2)), PcanStatus::Ok);
    // 0x301 would fit into 11 bits; the extended mark comes from the kind and not from the size of
    // the identifier.
    EXPECT_EQ(system.received(4).first.can_id, 0x301 | CAN_EFF_FLAG);
    EXPECT_EQ(port.write(frame(0x302, CanFrameKind::Standard, 9)), PcanStatus::IllParamVal);
    EXPECT_EQ(sink->entries().back().record.kind, PortMonitorKind::SendError);

    // The error frame reaches the port through read, and afterwards status and isBusOk answer with
    // the bus-off state.
    system.sendError(4, CAN_ERR_BUSOFF);
    EXPECT_EQ(port.read(&got, &stamp, 1000), PcanStatus::BusOff);
    EXPECT_EQ(sink->entries().back().record.kind, PortMonitorKind::ReceiveError);
    EXPECT_EQ(port.status(), PcanStatus::BusOff);
    EXPECT_FALSE(port.isBusOk());
    EXPECT_EQ(port.resetBus(), PcanStatus::Ok);
}

TEST_F(PCanPortSocketCan, InterfacesThatCannotBeOpened)
{
    PCanPort down(0x42);
    down.setMonitor(sink);
    EXPECT_EQ(down.open(CanBitTiming::classic(90000)), PcanStatus::Initialize);
    // The text names the rate of the table row and not the one asked for: 90000 becomes 95238.
    EXPECT_EQ(payloads(*sink).back(), "Interface can9 is down; bring it up with bit rate 95238");

    PCanPort missing(0x53);
    EXPECT_EQ(missing.open(CanBitTiming::classic(500000)), PcanStatus::IllHw);
    EXPECT_FALSE(missing.isBusOk());

    // Set after the other cases, because the fake system fails from here on. The interfaces are
    // still in the fake sysfs, yet the list comes back empty.
    system.failWith = EAFNOSUPPORT;
    EXPECT_TRUE(kelm::enumeratePcanChannels().empty()) << "a kernel without CAN lists no interface";
    PCanPort noCan(0x51);
    noCan.setMonitor(sink);
    EXPECT_EQ(noCan.open(CanBitTiming::classic(500000)), PcanStatus::NoDriver);
    EXPECT_EQ(payloads(*sink).back(), "The kernel has no CAN support");
    EXPECT_FALSE(noCan.isOpen());
    EXPECT_EQ(noCan.status(), PcanStatus::NoDriver);
}

} // namespace
