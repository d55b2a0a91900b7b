// The SocketCAN layer: interfaces read from a folder laid out as /sys/class/net, frames to
// and from the kernel's records, error frames as status bits, the bit rate in an rtnetlink
// answer, and a channel over a socket pair standing in for the CAN socket (time stamps,
// time-outs, wakes, error frames, a bus that goes away). The kernel's own CAN socket is
// tried last and skipped where the kernel has no CAN.

#include "can/display_socketcanchannel.h"
#include "can/display_socketcanframes.h"
#include "can/display_socketcaninterfaces.h"
#include "can/display_socketcansystem.h"

#include "can/test_socketcanfixture.h"
#include "ports/test_portmonitorsink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include <linux/can/error.h>
#include <linux/can/netlink.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>

namespace {

using displaytest::FakeSocketCan;
using displaytest::FakeSysfs;
using displaytest::RecordingSink;
using kelm::CanFrameFlags;
using kelm::CanFrameKind;
using kelm::CanPortFrame;
using kelm::PcanStatus;
using kelm::PortMonitorKind;
using kelm::SocketCanChannel;
using kelm::SocketCanInterface;
using namespace std::chrono_literals;

// Keeps the order of the list, so a match with ElementsAre on the result also checks how the
// interfaces are sorted.
std::vector<std::string> namesOf(const std::vector<SocketCanInterface>& interfaces)
{
    std::vector<std::string> names;
    for (const SocketCanInterface& i : interfaces)
        names.push_back(i.name);
    return names;
}

TEST(SocketCanInterfaces, CanInterfacesByIndexWithTheirDrivers)
{
    // Points the process-wide sysfs root at a temporary folder until the end of the test. Folders
    // are added out of index order (5, 4, 3, 2, 9), so the expected order can't come from the
    // order of creation.
    FakeSysfs sysfs;
    sysfs.add("can1", 5, "peak_usb");
    sysfs.add("can0", 4, "peak_usb", false, kelm::SocketCanFdMtu);
    sysfs.add("vcan0", 3, "");
    // Type 1 is Ethernet. With index 2 it would head the list if the type were not looked at. The
    // fake also keeps a "bus" folder with its drivers beside the interfaces, and that must not be
    // listed either.
    sysfs.add("eth0", 2, "e1000", true, 1500, 1);
    sysfs.add("can7", 9, "kvaser_usb");

    const std::vector<SocketCanInterface> all = kelm::listSocketCanInterfaces();
    EXPECT_THAT(namesOf(all), testing::ElementsAre("vcan0", "can0", "can1", "can7"));
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].driver, "");
    EXPECT_EQ(all[1].driver, "peak_usb");
    EXPECT_EQ(all[1].index, 4);
    EXPECT_FALSE(all[1].up);
    EXPECT_TRUE(all[1].fdCapable());
    EXPECT_TRUE(all[2].up);
    EXPECT_FALSE(all[2].fdCapable());

    EXPECT_THAT(namesOf(kelm::socketCanInterfacesOf({"peak_usb"})), testing::ElementsAre("can0", "can1"));
    // One match among the given names is enough: no interface has peak_pci, and can7 still comes
    // back through kvaser_usb.
    EXPECT_THAT(namesOf(kelm::socketCanInterfacesOf({"peak_pci", "kvaser_usb"})), testing::ElementsAre("can7"));
    EXPECT_TRUE(kelm::socketCanInterfacesOf({""}).empty()) << "a virtual interface belongs to no family";
}

TEST(SocketCanInterfaces, AFolderThatIsNotThereListsNothing)
{
    kelm::setSocketCanSysfsRoot("/nonexistent/sys/class/net");
    EXPECT_TRUE(kelm::listSocketCanInterfaces().empty());
    // An empty path brings the default root back. The root outlives the test, so without this line
    // later tests that read the real folder would still look in the missing one.
    kelm::setSocketCanSysfsRoot({});
    EXPECT_EQ(kelm::socketCanSysfsRoot(), std::filesystem::path("/sys/class/net"));
}

// Fills the payload with A0, A1, A2 and so on, so a lost or shifted byte shows up in a comparison.
// A remote frame keeps its length but gets no data, as it asks for that many bytes and carries
// none.
CanPortFrame frame(std::uint32_t id, std::uint32_t kind, std::uint8_t length, std::uint8_t flags = 0)
{
    CanPortFrame f;
    f.id = id;
    f.kind = kind;
    f.flags = flags;
    f.length = length;
    if (kind != CanFrameKind::Remote)
        for (std::uint8_t i = 0; i < length; ++i)
            f.data[i] = static_cast<std::uint8_t>(0xA0 + i);
    return f;
}

TEST(SocketCanFrames, ConversionTableRoundTrips)
{
    struct Case
    {
        CanPortFrame ours;
        // The id as the kernel holds it, with the frame's kind in the flag bits above the 29 id
        // bits.
        canid_t canId;
        std::uint8_t kernelFlags;
    };
    // The two remote rows differ in the width of the id. 0x7DF fits in 11 bits and goes without
    // CAN_EFF_FLAG; 0x1ABCDE is above 0x7FF and needs it. The last row is an FD frame with no data
    // and no rate switch, whose kernel flags are 0.
    std::vector<Case> cases = {
        {frame(0x123, CanFrameKind::Standard, 3), 0x123, 0},
        {frame(0x18FF50E5, CanFrameKind::Extended, 8), 0x18FF50E5 | CAN_EFF_FLAG, 0},
        {frame(0x7DF, CanFrameKind::Remote, 2), 0x7DF | CAN_RTR_FLAG, 0},
        {frame(0x1ABCDE, CanFrameKind::Remote, 0), 0x1ABCDE | CAN_RTR_FLAG | CAN_EFF_FLAG, 0},
        {frame(0x321, CanFrameKind::Standard, 8, CanFrameFlags::Fd | CanFrameFlags::BitRateSwitch), 0x321, CANFD_BRS},
        {frame(0x322, CanFrameKind::Extended, 0, CanFrameFlags::Fd), 0x322 | CAN_EFF_FLAG, 0},
    };
    // These are the lengths above 8 that an FD frame can have. Adding the length to 0x400 gives
    // each row its own id, from 0x40C to 0x440, which tells the rows apart in a failure message.
    for (const std::uint8_t length : {12, 16, 20, 24, 32, 48, 64})
        cases.push_back({frame(0x400u + length, CanFrameKind::Standard, length, CanFrameFlags::Fd | CanFrameFlags::BitRateSwitch),
                         0x400u + length, CANFD_BRS});
    for (const Case& c : cases) {
        canfd_frame kernel{};
        ASSERT_TRUE(kelm::toKernelFrame(c.ours, kernel)) << std::hex << c.ours.id;
        EXPECT_EQ(kernel.can_id, c.canId) << std::hex << c.ours.id;
        EXPECT_EQ(kernel.len, c.ours.length);
        EXPECT_EQ(kernel.flags, c.kernelFlags);
        // Whether the record is FD has to be passed in, because the kernel flags needn't show it:
        // the row with id 0x322 is FD and has flags 0.
        const CanPortFrame back = kelm::fromKernelFrame(kernel, c.ours.isFd());
        EXPECT_EQ(back.id, c.ours.id);
        EXPECT_EQ(back.kind, c.ours.kind);
        EXPECT_EQ(back.flags, c.ours.flags);
        EXPECT_EQ(back.length, c.ours.length);
        // Compares the whole data array and not just the first length bytes, so bytes left over
        // behind the payload fail the test too.
        EXPECT_TRUE(std::equal(back.data.begin(), back.data.end(), c.ours.data.begin())) << std::hex << c.ours.id;
    }
}

TEST(SocketCanFrames, LengthsNoFrameCarriesAndKernelFramesBeyondTheirSize)
{
    canfd_frame kernel{};
    // A classic frame ends at 8 bytes, and FD lengths go from 12 straight to 16, so 9 and 13 are
    // refused and not rounded.
    EXPECT_FALSE(kelm::toKernelFrame(frame(1, CanFrameKind::Standard, 9), kernel));
    EXPECT_FALSE(kelm::toKernelFrame(frame(1, CanFrameKind::Standard, 13, CanFrameFlags::Fd), kernel));
    EXPECT_FALSE(kelm::toKernelFrame(frame(1, CanFrameKind::Standard, 65, CanFrameFlags::Fd), kernel));
    // BRS without FD means nothing to a classic frame.
    ASSERT_TRUE(kelm::toKernelFrame(frame(1, CanFrameKind::Standard, 1, CanFrameFlags::BitRateSwitch), kernel));
    EXPECT_EQ(kernel.flags, 0);

    canfd_frame odd{};
    // Leaves 0x1FFFFFFF, all 29 id bits without a flag. As CAN_EFF_FLAG is missing, the frame is a
    // standard one and just the low 11 bits count, which gives 0x7FF.
    odd.can_id = 0xFFFFFFFF & ~(CAN_EFF_FLAG | CAN_RTR_FLAG | CAN_ERR_FLAG);
    odd.len = 13;
    // Reading is more lenient than writing: 13 is raised to the next FD length, 16, where
    // toKernelFrame refuses it. The 200 below is cut to the most the frame type holds, 64 for FD
    // and 8 for classic.
    EXPECT_EQ(kelm::fromKernelFrame(odd, true).length, 16);
    EXPECT_EQ(kelm::fromKernelFrame(odd, true).id, 0x7FFu);
    odd.len = 200;
    EXPECT_EQ(kelm::fromKernelFrame(odd, true).length, 64);
    EXPECT_EQ(kelm::fromKernelFrame(odd, false).length, 8);
}

TEST(SocketCanFrames, ErrorFramesAsStatusBits)
{
    // The class bits travel in the id of an error frame, and the details of CAN_ERR_CRTL in
    // data[1]. Several causes in one frame add up: a transmit overflow with a passive transmitter
    // gives Overrun and BusHeavy together.
    const struct
    {
        std::uint32_t classes;
        std::uint8_t controller;
        kelm::CanStatus status;
        // True for the two notices that the controller works normally again, a restart and a
        // return to error active. Both have status Ok, so the status alone could not tell that an
        // earlier BusOff or BusHeavy is over.
        bool endsBusState;
    } cases[] = {
        {CAN_ERR_BUSOFF, 0, PcanStatus::BusOff, false},
        {CAN_ERR_CRTL, CAN_ERR_CRTL_RX_PASSIVE, PcanStatus::BusHeavy, false},
        {CAN_ERR_CRTL, CAN_ERR_CRTL_TX_PASSIVE, PcanStatus::BusHeavy, false},
        {CAN_ERR_CRTL, CAN_ERR_CRTL_RX_WARNING | CAN_ERR_CRTL_TX_WARNING, PcanStatus::BusLight, false},
        {CAN_ERR_CRTL, CAN_ERR_CRTL_RX_OVERFLOW, PcanStatus::Overrun, false},
        {CAN_ERR_CRTL, CAN_ERR_CRTL_TX_OVERFLOW | CAN_ERR_CRTL_TX_PASSIVE, PcanStatus::Overrun | PcanStatus::BusHeavy, false},
        {CAN_ERR_PROT, 0, PcanStatus::IllData, false},
        {CAN_ERR_ACK, 0, PcanStatus::IllData, false},
        {CAN_ERR_BUSERROR | CAN_ERR_LOSTARB, 0, PcanStatus::IllData, false},
        {CAN_ERR_TRX | CAN_ERR_BUSOFF, 0, PcanStatus::IllData | PcanStatus::BusOff, false},
        {CAN_ERR_RESTARTED, 0, PcanStatus::Ok, true},
        {CAN_ERR_CRTL, CAN_ERR_CRTL_ACTIVE, PcanStatus::Ok, true},
    };
    for (const auto& c : cases) {
        can_frame error{};
        error.can_id = CAN_ERR_FLAG | c.classes;
        error.data[1] = c.controller;
        // The cast to int makes the stream print the controller byte as a number; a std::uint8_t
        // would come out as a character.
        EXPECT_EQ(kelm::statusOfErrorFrame(error), c.status) << std::hex << c.classes << "/" << int(c.controller);
        EXPECT_EQ(kelm::errorFrameEndsBusState(error), c.endsBusState) << std::hex << c.classes;
    }
}

// An RTM_NEWLINK answer whose IFLA_LINKINFO holds the kind "can" and the bit timing.
std::vector<std::uint8_t> linkAnswer(std::uint32_t bitRate, std::uint16_t type = RTM_NEWLINK)
{
    // The message is 96 bytes long: two headers of 16, the name attribute with 12 after padding,
    // and the link info with 52. The nesting is link info, then kind and data, then the bit timing
    // inside data.
    std::vector<std::uint8_t> bytes;
    const auto put = [&bytes](const void* data, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
        // Netlink starts each attribute on a multiple of 4. The name ends at byte 41, so three
        // zeros take the buffer to 44, where the link info begins.
        bytes.resize((bytes.size() + 3) & ~std::size_t(3), 0);
    };
    // An attribute's length counts its own 4-byte header but not the padding behind it: the name
    // has 4 + 5 = 9, although it takes up 12 bytes.
    const auto attribute = [](std::uint16_t kind, std::size_t payload) {
        return rtattr{static_cast<unsigned short>(sizeof(rtattr) + payload), kind};
    };
    nlmsghdr header{};
    header.nlmsg_type = type;
    put(&header, sizeof header);
    ifinfomsg link{};
    link.ifi_index = 4;
    put(&link, sizeof link);
    const rtattr name = attribute(IFLA_IFNAME, 5);
    put(&name, sizeof name);
    put("can0", 5);
    can_bittiming timing{};
    timing.bitrate = bitRate;
    timing.sample_point = 875;
    // Sizes are worked out from the inside, since an outer header is written before its content.
    // Timing is 4 + 32 = 36, data 4 + 36 = 40 and kind 4 + 4 = 8, so the link info holds 48. A
    // field added to one level must be counted in the levels around it.
    const std::size_t timingSize = sizeof(rtattr) + sizeof timing;
    const std::size_t dataSize = sizeof(rtattr) + timingSize;
    const std::size_t kindSize = sizeof(rtattr) + 4;
    // NLA_F_NESTED shares the type field with the attribute's number, so a reader that compares
    // the raw type with IFLA_LINKINFO would not find it.
    const rtattr info = attribute(IFLA_LINKINFO | NLA_F_NESTED, kindSize + dataSize);
    put(&info, sizeof info);
    const rtattr kind = attribute(IFLA_INFO_KIND, 4);
    put(&kind, sizeof kind);
    put("can", 4);
    const rtattr data = attribute(IFLA_INFO_DATA | NLA_F_NESTED, timingSize);
    put(&data, sizeof data);
    const rtattr bittiming = attribute(IFLA_CAN_BITTIMING, sizeof timing);
    put(&bittiming, sizeof bittiming);
    put(&timing, sizeof timing);
    // The total is known only now. The length is the first field of nlmsghdr, so it is copied over
    // the first four bytes.
    const std::uint32_t length = static_cast<std::uint32_t>(bytes.size());
    std::memcpy(bytes.data(), &length, sizeof length);
    return bytes;
}

TEST(SocketCanNetlink, BitRateOfALinkAnswer)
{
    EXPECT_EQ(kelm::canBitRateFromLinkMessage(linkAnswer(500000)), 500000u);
    // The content is the same as in the answer above, so the message type alone has to rule it
    // out.
    EXPECT_EQ(kelm::canBitRateFromLinkMessage(linkAnswer(500000, NLMSG_ERROR)), std::nullopt);
    std::vector<std::uint8_t> cut = linkAnswer(250000);
    cut.resize(cut.size() - 20);
    EXPECT_EQ(kelm::canBitRateFromLinkMessage(cut), std::nullopt) << "the message says it is longer than it is";
    // Now the header agrees with the 76 bytes left, but the timing attribute starts at byte 60 and
    // claims 36, up to 96. The bit rate itself, at bytes 64 to 67, is still there and must not be
    // returned from a broken attribute.
    const std::uint32_t shorter = static_cast<std::uint32_t>(cut.size());
    std::memcpy(cut.data(), &shorter, sizeof shorter);
    EXPECT_EQ(kelm::canBitRateFromLinkMessage(cut), std::nullopt) << "the timing attribute runs past the end";
    EXPECT_EQ(kelm::canBitRateFromLinkMessage({}), std::nullopt);
}

// Nanoseconds since the epoch on the real-time clock, the same scale as the stamps that the
// channel's read gives, so the two can be compared directly.
std::uint64_t realTimeNow()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

// A channel on interface can0 (index 4) of a fake machine.
class SocketCanChannelTest : public testing::Test
{
protected:
    // can0 is up and classic, can1 is up and takes FD frames, can2 is down. The sink is attached
    // before a test opens the channel, so that texts from the first open are recorded.
    void SetUp() override
    {
        port->setMonitor(sink);
        sysfs.add("can0", 4, "peak_usb");
        sysfs.add("can1", 5, "peak_usb", true, kelm::SocketCanFdMtu);
        sysfs.add("can2", 6, "peak_usb", false);
    }

    // Reads the fake folder again on each call. ADD_FAILURE marks the test as failed without
    // stopping it, so an unknown name still needs a value to return.
    SocketCanInterface interface(const std::string& name)
    {
        for (const SocketCanInterface& i : kelm::listSocketCanInterfaces())
            if (i.name == name)
                return i;
        ADD_FAILURE() << name;
        return {};
    }

    std::vector<displaytest::MonitorEntry> texts() { return sink->entries(); }

    // Members are destroyed in reverse order: the channel goes first, while its port, the fake
    // system and the fake folder still exist. Keep the channel last.
    FakeSysfs sysfs;
    FakeSocketCan system;
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    // Any port serves as the channel's monitor.
    std::unique_ptr<kelm::MonitoredPort> port = std::make_unique<SinkPort>();
    SocketCanChannel channel;

private:
    // May stand below its use in port, because default member initializers are compiled as if the
    // class were already complete.
    struct SinkPort final : kelm::MonitoredPort
    {
    };
};

TEST_F(SocketCanChannelTest, OpenSetsNothingAndSaysWhyItFails)
{
    EXPECT_EQ(channel.open(interface("can2"), 500000, *port), PcanStatus::Initialize);
    EXPECT_FALSE(channel.isOpen());
    EXPECT_EQ(system.opens, 0) << "a down interface is not touched";
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0].payload, "Interface can2 is down; bring it up with bit rate 500000");
    EXPECT_EQ(texts()[0].record.kind, PortMonitorKind::ErrorText);

    // The fake returns this errno from each open until it is changed. An open is counted even if
    // it fails, so the zero above means that the system was not asked at all.
    system.failWith = EAFNOSUPPORT;
    EXPECT_EQ(channel.open(interface("can0"), 500000, *port), PcanStatus::NoDriver);
    EXPECT_EQ(texts().back().payload, "The kernel has no CAN support");
    system.failWith = ENODEV;
    EXPECT_EQ(channel.open(interface("can0"), 500000, *port), PcanStatus::IllHw);
    system.failWith = EADDRINUSE;
    EXPECT_EQ(channel.open(interface("can0"), 500000, *port), PcanStatus::HwInUse);
    EXPECT_FALSE(channel.isOpen());
}

TEST_F(SocketCanChannelTest, ARateOtherThanTheRequestedOpensWithACaution)
{
    // The key is the interface index, 4 for can0. An index without an entry reads as a rate that
    // is not known.
    system.bitRates[4] = 250000;
    EXPECT_EQ(channel.open(interface("can0"), 500000, *port), PcanStatus::Ok);
    EXPECT_TRUE(channel.isOpen());
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0].payload,
              "CAUTION: Channel has been initialized but at a different bit rate to the requested rate.");
    EXPECT_EQ(texts()[0].record.kind, PortMonitorKind::ErrorText);

    system.bitRates[4] = 500000;
    // Opens again without a close in between; the channel has to accept that, and the fake gives
    // it a fresh socket pair.
    EXPECT_EQ(channel.open(interface("can0"), 500000, *port), PcanStatus::Ok);
    EXPECT_EQ(texts().size(), 1u) << "the right rate says nothing";
    system.bitRates.clear();
    EXPECT_EQ(channel.open(interface("can0"), 500000, *port), PcanStatus::Ok);
    EXPECT_EQ(texts().size(), 1u) << "a rate that cannot be read says nothing";
}

TEST_F(SocketCanChannelTest, FramesBothWaysWithTheKernelsTimeStamp)
{
    ASSERT_EQ(channel.open(interface("can0"), 500000, *port), PcanStatus::Ok);
    EXPECT_FALSE(channel.fdFrames());
    canfd_frame in{};
    in.can_id = 0x18FF50E5 | CAN_EFF_FLAG;
    in.len = 2;
    in.data[0] = 0x11;
    in.data[1] = 0x22;
    const std::uint64_t before = realTimeNow();
    // Sends the first 16 bytes of the record. can_frame and canfd_frame have the id, the length
    // and the data at the same offsets, so this is a valid classic frame.
    system.send(4, in);
    CanPortFrame got;
    std::uint64_t stamp = 0;
    ASSERT_EQ(channel.read(got, stamp, 1000), PcanStatus::Ok);
    EXPECT_EQ(got.id, 0x18FF50E5u);
    EXPECT_EQ(got.kind, CanFrameKind::Extended);
    EXPECT_EQ(got.length, 2);
    EXPECT_EQ(got.data[1], 0x22);
    // The stamp may lie up to one second, 1000000000 ns, outside the time between sending and
    // reading.
    EXPECT_GE(stamp, before - 1000000000u);
    EXPECT_LE(stamp, realTimeNow() + 1000000000u);

    ASSERT_EQ(channel.write(frame(0x7DF, CanFrameKind::Remote, 0)), PcanStatus::Ok);
    const auto [out, size] = system.received(4);
    EXPECT_EQ(size, std::size_t(CAN_MTU));
    EXPECT_EQ(out.can_id, 0x7DF | CAN_RTR_FLAG);
    EXPECT_EQ(channel.write(frame(1, CanFrameKind::Standard, 12, CanFrameFlags::Fd)), PcanStatus::IllParamVal)
        << "a classic interface carries no FD frame";
    EXPECT_EQ(channel.write(frame(1, CanFrameKind::Standard, 9)), PcanStatus::IllParamVal);
    // Neither of the refused writes may have put anything on the bus; a size of 0 means that
    // nothing was waiting.
    EXPECT_EQ(system.received(4).second, 0u);
}

TEST_F(SocketCanChannelTest, FdInterfacesCarryFdFrames)
{
    ASSERT_EQ(channel.open(interface("can1"), 500000, *port), PcanStatus::Ok);
    EXPECT_TRUE(channel.fdFrames());
    ASSERT_EQ(channel.write(frame(0x55, CanFrameKind::Standard, 48, CanFrameFlags::Fd | CanFrameFlags::BitRateSwitch)),
              PcanStatus::Ok);
    const auto [out, size] = system.received(5);
    EXPECT_EQ(size, std::size_t(CANFD_MTU));
    EXPECT_EQ(out.len, 48);
    EXPECT_EQ(out.flags, CANFD_BRS);
    // Classic frames still go as classic frames.
    ASSERT_EQ(channel.write(frame(0x56, CanFrameKind::Standard, 8)), PcanStatus::Ok);
    EXPECT_EQ(system.received(5).second, std::size_t(CAN_MTU));

    canfd_frame in{};
    in.can_id = 0x77;
    in.len = 64;
    in.flags = CANFD_BRS;
    in.data[63] = 0x63;
    // The size marks the record as FD. in.flags holds just CANFD_BRS, yet the frame read must have
    // Fd set as well.
    system.send(5, in, CANFD_MTU);
    CanPortFrame got;
    std::uint64_t stamp = 0;
    ASSERT_EQ(channel.read(got, stamp, 1000), PcanStatus::Ok);
    EXPECT_EQ(got.flags, CanFrameFlags::Fd | CanFrameFlags::BitRateSwitch);
    EXPECT_EQ(got.length, 64);
    EXPECT_EQ(got.data[63], 0x63);
}

TEST_F(SocketCanChannelTest, TimeOutsErrorFramesAndTheBusState)
{
    ASSERT_EQ(channel.open(interface("can0"), 500000, *port), PcanStatus::Ok);
    CanPortFrame got;
    std::uint64_t stamp = 0;
    EXPECT_EQ(channel.read(got, stamp, 0), PcanStatus::QrcvEmpty);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(channel.read(got, stamp, 100), PcanStatus::QrcvEmpty);
    // Five milliseconds of slack below the 100 asked for. A read that returned at once would fail
    // here, although its status would be the same.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 95ms);

    EXPECT_EQ(channel.status(), PcanStatus::Ok);
    system.sendError(4, CAN_ERR_CRTL, CAN_ERR_CRTL_RX_PASSIVE);
    // An error frame ends the read with its status in place of a frame. BusHeavy and BusOff are
    // also remembered for status(), each replacing the one before.
    EXPECT_EQ(channel.read(got, stamp, 1000), PcanStatus::BusHeavy);
    EXPECT_EQ(channel.status(), PcanStatus::BusHeavy);
    system.sendError(4, CAN_ERR_BUSOFF);
    EXPECT_EQ(channel.read(got, stamp, 1000), PcanStatus::BusOff);
    EXPECT_EQ(channel.status(), PcanStatus::BusOff);
    system.sendError(4, CAN_ERR_PROT);
    EXPECT_EQ(channel.read(got, stamp, 1000), PcanStatus::IllData);
    EXPECT_EQ(channel.status(), PcanStatus::BusOff) << "a protocol error is no state";

    // A restart notice is no error: the read goes on to the frame behind it.
    system.sendError(4, CAN_ERR_RESTARTED);
    canfd_frame in{};
    in.can_id = 0x42;
    system.send(4, in);
    EXPECT_EQ(channel.read(got, stamp, 1000), PcanStatus::Ok);
    EXPECT_EQ(got.id, 0x42u);
    // The restart notice has ended the BusOff that was still reported before it.
    EXPECT_EQ(channel.status(), PcanStatus::Ok);

    system.send(4, in);
    system.send(4, in);
    EXPECT_EQ(channel.flush(), PcanStatus::Ok);
    EXPECT_EQ(channel.read(got, stamp, 0), PcanStatus::QrcvEmpty);
}

TEST_F(SocketCanChannelTest, ABusThatGoesAwayAndAClosedChannel)
{
    ASSERT_EQ(channel.open(interface("can0"), 500000, *port), PcanStatus::Ok);
    system.unplug(4);
    CanPortFrame got;
    std::uint64_t stamp = 0;
    EXPECT_EQ(channel.read(got, stamp, 1000), PcanStatus::IllHw);
    channel.close();
    channel.close();
    EXPECT_FALSE(channel.isOpen());
    // Once closed, the channel answers NoDriver to each of these calls, no longer the IllHw of the
    // lost bus. The second close and the wake just have to return.
    EXPECT_EQ(channel.read(got, stamp, 10), PcanStatus::NoDriver);
    EXPECT_EQ(channel.write(got), PcanStatus::NoDriver);
    EXPECT_EQ(channel.status(), PcanStatus::NoDriver);
    EXPECT_EQ(channel.flush(), PcanStatus::NoDriver);
    channel.wakeReader();
}

TEST_F(SocketCanChannelTest, WakeEndsABlockedReadWhileWritesGoOn)
{
    ASSERT_EQ(channel.open(interface("can0"), 500000, *port), PcanStatus::Ok);
    // Starts with a value that the check below would reject, so the result must come from the
    // read.
    std::atomic<kelm::CanStatus> result{0xFFFFFFFF};
    std::thread reader([&] {
        CanPortFrame got;
        std::uint64_t stamp = 0;
        result = channel.read(got, stamp, 30000);
    });
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(channel.write(frame(static_cast<std::uint32_t>(i), CanFrameKind::Standard, 1)), PcanStatus::Ok);
    std::this_thread::sleep_for(20ms);
    const auto woken = std::chrono::steady_clock::now();
    channel.wakeReader();
    reader.join();
    EXPECT_EQ(result.load(), PcanStatus::QrcvEmpty);
    // The read was given 30 seconds, so an end within 10 comes from the wake and not from the
    // time-out, which would return the same QrcvEmpty.
    EXPECT_LT(std::chrono::steady_clock::now() - woken, 10s);
    int written = 0;
    // The socket pair keeps record borders, so each receive takes exactly one frame, and the loop
    // ends when the bus is empty.
    while (system.received(4).second != 0)
        ++written;
    EXPECT_EQ(written, 20);

    // A frame that arrives while a reader waits ends the wait with the frame.
    std::thread late([&] {
        std::this_thread::sleep_for(20ms);
        canfd_frame in{};
        in.can_id = 0x99;
        system.send(4, in);
    });
    CanPortFrame got;
    std::uint64_t stamp = 0;
    // Also shows that the earlier wake is used up: one still pending would end this read with
    // QrcvEmpty before the frame came.
    EXPECT_EQ(channel.read(got, stamp, 30000), PcanStatus::Ok);
    EXPECT_EQ(got.id, 0x99u);
    late.join();
}

TEST(SocketCanKernel, ARawSocketOnARealInterface)
{
    kelm::SocketCanSystem& kernel = kelm::socketCanSystem();
    const kelm::SocketCanSocket probe = kernel.openRawSocket(0, false);
    if (probe.handle >= 0)
        ::close(probe.handle);
    // EAFNOSUPPORT is the one error that means the protocol is missing. If the socket fails for
    // another reason, hasCanProtocol must still say yes.
    EXPECT_EQ(kernel.hasCanProtocol(), !(probe.handle < 0 && probe.error == EAFNOSUPPORT));
    if (probe.handle < 0 && probe.error == EAFNOSUPPORT)
        GTEST_SKIP() << "needs the kernel's CAN protocol family (socket() gives EAFNOSUPPORT here)";
    // The loopback interface is no CAN interface: no bit rate, and no hang asking for it.
    EXPECT_EQ(kernel.bitRate(static_cast<int>(::if_nametoindex("lo"))), std::nullopt);

    SocketCanInterface vcan;
    // Lists the machine's real interfaces, which relies on earlier tests having put the sysfs root
    // back. An empty driver marks a virtual interface; if several are up, the last one is taken,
    // and index 0 means none was found.
    for (const SocketCanInterface& i : kelm::listSocketCanInterfaces())
        if (i.driver.empty() && i.up)
            vcan = i;
    if (vcan.index == 0)
        GTEST_SKIP() << "needs a virtual CAN interface that is up (ip link add dev vcan0 type vcan)";
    struct Port final : kelm::MonitoredPort
    {
    } port;
    SocketCanChannel sender;
    SocketCanChannel receiver;
    ASSERT_EQ(sender.open(vcan, 0, port), PcanStatus::Ok);
    ASSERT_EQ(receiver.open(vcan, 0, port), PcanStatus::Ok);
    // The kernel passes a frame sent on one socket to the other sockets on the same interface.
    // 0x123 would fit in 11 bits, so Extended can come back only through the flag and not from the
    // size of the id.
    ASSERT_EQ(sender.write(frame(0x123, CanFrameKind::Extended, 4)), PcanStatus::Ok);
    CanPortFrame got;
    std::uint64_t stamp = 0;
    ASSERT_EQ(receiver.read(got, stamp, 1000), PcanStatus::Ok);
    EXPECT_EQ(got.id, 0x123u);
    EXPECT_EQ(got.kind, CanFrameKind::Extended);
    EXPECT_NE(stamp, 0u);
}

} // namespace
