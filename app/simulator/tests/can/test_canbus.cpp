// The simulated CAN buses: the frames built from the setup's receive signals (when they are
// due, what they carry, multiplexers), the ViVuR streams, the binding to an adapter in both
// directions with its options, the identifiers on the pipe, and the process-wide bindings.
#include "can/simulator_canbus.h"

#include "support/test_simsupport.h"

#include "can/setup_vivurm800.h"
#include "document/setup_setup.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_narrowcast.h"
#include "can/display_canportudp.h"
#include "model/kelm_setupundoscope.h"
#include "ports/display_socket.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <chrono>
#include <thread>

namespace {

using simtest::bytesOf;
using simtest::FakeCanPort;
using simtest::portFrame;
using simtest::RecordingLink;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t Extended = SimCanExtendedBit;

// The bindings are the process's: every test leaves them empty.
class BindingsGuard
{
public:
    BindingsGuard() { clear(); }
    ~BindingsGuard() { clear(); }
    static void clear()
    {
        for (SimCanBinding& binding : simCanBindings())
            binding = {};
    }
};

class SimCanBusTest : public simtest::SimSetupTest
{
protected:
    BindingsGuard bindings;
    RecordingLink link;
};

TEST_F(SimCanBusTest, ReceiveSignalsBecomeFramesThatAreSentWhenChangedOrDue)
{
    const CanSetupSignal a = receiveSignal(0, L"A", 0x123, {0, 8, false, 1});
    const CanSetupSignal b = receiveSignal(0, L"B", 0x123, {8, 16, false, 1});
    const CanSetupSignal c = receiveSignal(1, L"C", 0x1ABCDE | Extended, {0, 8, false, 1});
    setRaw(a, kelm::Variant(std::uint32_t{0x11}));
    setRaw(b, kelm::Variant(std::uint32_t{0x3344}));
    setRaw(c, kelm::Variant(std::uint32_t{0x7F}));

    SimCanBusPair pair;
    pair.rebuild(setup());
    ASSERT_EQ(pair.bus(0).templates.size(), 1u) << "one identifier, one frame";
    ASSERT_EQ(pair.bus(1).templates.size(), 1u);
    EXPECT_EQ(pair.bus(0).templates[0].definition.signals.size(), 2u);

    EXPECT_TRUE(pair.encodeAll());
    pair.step(link);
    ASSERT_EQ(link.canFrames.size(), 2u);
    EXPECT_EQ(link.canFrames[0].bus, 0);
    EXPECT_EQ(link.canFrames[0].identifier, 0x123u);
    EXPECT_EQ(bytesOf(link.canFrames[0]), (Bytes{0x11, 0x44, 0x33, 0, 0, 0, 0, 0}));
    EXPECT_EQ(link.canFrames[1].bus, 1);
    EXPECT_EQ(link.canFrames[1].identifier, 0x1ABCDEu | Extended);
    EXPECT_EQ(link.canFrames[1].data[0], 0x7F);

    // Unchanged: nothing until the periodic mark.
    link.clear();
    EXPECT_FALSE(pair.encodeAll());
    pair.step(link);
    EXPECT_TRUE(link.canFrames.empty());
    pair.markAllDue();
    EXPECT_TRUE(pair.encodeAll());
    pair.step(link);
    EXPECT_EQ(link.canFrames.size(), 2u);

    // A change sends only its own frame.
    link.clear();
    setRaw(c, kelm::Variant(std::uint32_t{0x01}));
    EXPECT_TRUE(pair.encodeAll());
    pair.step(link);
    ASSERT_EQ(link.canFrames.size(), 1u);
    EXPECT_EQ(link.canFrames[0].bus, 1);
    EXPECT_EQ(link.canFrames[0].data[0], 0x01);
}

TEST_F(SimCanBusTest, AChannelFeedingTwoFramesMakesBothDirty)
{
    const CanSetupSignal a = receiveSignal(0, L"A", 0x100, {0, 8, false, 1});
    SimCanBusPair pair;
    ASSERT_TRUE(pair.addSource(0, *a.sourceItem()));
    ASSERT_TRUE(pair.addSource(1, *a.sourceItem()));
    pair.finishBuild(setup());
    ASSERT_EQ(pair.feeds().size(), 1u);
    EXPECT_EQ(pair.feeds()[0].targets.size(), 2u);

    setRaw(a, kelm::Variant(std::uint32_t{5}));
    EXPECT_TRUE(pair.encodeAll());
    pair.step(link);
    EXPECT_EQ(link.canFrames.size(), 2u);
    link.clear();
    EXPECT_FALSE(pair.encodeAll());
    pair.step(link);
    EXPECT_TRUE(link.canFrames.empty());
    setRaw(a, kelm::Variant(std::uint32_t{6}));
    EXPECT_TRUE(pair.encodeAll());
    EXPECT_TRUE(pair.bus(0).templates[0].dirty);
    EXPECT_TRUE(pair.bus(1).templates[0].dirty);
}

TEST_F(SimCanBusTest, TheChannelsScalingIsUndoneOnTheWayToTheFrame)
{
    const CanSetupSignal a = receiveSignal(0, L"A", 0x200, {0, 16, false, 1});
    CanSetupSignal scaled = a;
    scaled.setMultiplier(0.5);
    scaled.setOffset(10);
    setup().flushNodeEvents();
    // The user's channel shows 30: the raw value is (30 - 10) / 0.5.
    const kelm::GuardedPtr<SetupChannel> shown = setup().channelOf(a.channelItem());
    ASSERT_TRUE(shown);
    shown->setCurrentValue(kelm::Variant(30.0));
    SimCanBusPair pair;
    pair.rebuild(setup());
    pair.encodeAll();
    pair.step(link);
    ASSERT_EQ(link.canFrames.size(), 1u);
    EXPECT_EQ(link.canFrames[0].data[0], 40);
    EXPECT_EQ(link.canFrames[0].data[1], 0);
}

TEST_F(SimCanBusTest, AMultiplexedFrameAlwaysCarriesItsMultiplexerValue)
{
    SimCanFrameTemplate frame;
    frame.definition.identifier = 0x300;
    frame.definition.multiplexer = SimCanMultiplexer{5, 0, 4};
    const SimCanSignal wide{CanDbcData{0, 8, CanDbcData::UnsignedInteger, true, 0}, nullptr};
    frame.definition.signals.push_back(wide);
    EXPECT_TRUE(frame.encode(wide, kelm::Variant(std::uint32_t{0xFF})));
    EXPECT_EQ(frame.payload, 0xF5u) << "the low nibble is the multiplexer's";
    EXPECT_TRUE(frame.dirty);
    EXPECT_FALSE(frame.force);
    // The same value again changes nothing; forced, it counts.
    frame.dirty = false;
    EXPECT_FALSE(frame.encode(wide, kelm::Variant(std::uint32_t{0xFF})));
    EXPECT_FALSE(frame.dirty);
    frame.force = true;
    EXPECT_TRUE(frame.encode(wide, kelm::Variant(std::uint32_t{0xFF})));

    struct Case
    {
        std::uint8_t start;
        std::uint8_t length;
        std::uint64_t mask;
    } masks[] = {{0, 1, 0x1}, {4, 4, 0xF0}, {8, 8, 0xFF00}, {0, 64, ~std::uint64_t{0}}, {60, 0, 0}, {64, 8, 0}};
    for (const Case& c : masks)
        EXPECT_EQ((SimCanMultiplexer{0, c.start, c.length}.mask()), c.mask) << int(c.start) << "/" << int(c.length);
}

TEST_F(SimCanBusTest, AMultiplexedReceiveSignalGivesItsFrameTheMultiplexer)
{
    CanSetupSignal selector = receiveSignal(0, L"Sel", 0x310, {0, 4, false, 1});
    selector.setMultiplexMode(1, 0);
    CanSetupSignal value = receiveSignal(0, L"Val", 0x310, {8, 8, false, 1});
    value.setMultiplexMode(2, 3);
    setup().flushNodeEvents();
    setRaw(value, kelm::Variant(std::uint32_t{0x42}));
    SimCanBusPair pair;
    // The multiplexed signal alone: its frame's multiplexer comes from its own copy.
    ASSERT_TRUE(pair.addSource(0, *value.sourceItem()));
    pair.finishBuild(setup());
    ASSERT_EQ(pair.bus(0).templates.size(), 1u);
    const std::optional<SimCanMultiplexer>& mux = pair.bus(0).templates[0].definition.multiplexer;
    ASSERT_TRUE(mux.has_value());
    EXPECT_EQ(mux->value, 3u);
    EXPECT_EQ(mux->startBit, 0);
    EXPECT_EQ(mux->length, 4);
    pair.encodeAll();
    pair.step(link);
    ASSERT_EQ(link.canFrames.size(), 1u);
    EXPECT_EQ(link.canFrames[0].data[0], 3);
    EXPECT_EQ(link.canFrames[0].data[1], 0x42);
}

// ViVuR sources as a data set makes them: the stream type, the stored identifier, the slot.
class SimVivurTest : public SimCanBusTest
{
protected:
    kelm::RCPtr<SetupItem> source(std::uint8_t type, std::uint32_t identifier, std::uint16_t slot)
    {
        const kelm::SetupUndoScope scope(setup(), kelm::String(L"ViVuR source"));
        kelm::RCPtr<SetupItem> item(setup().setupItem()->appendChild(TID_VIVUR_CAN_SOURCE).get());
        item->insertValueT(VID_DATA_TYPE, type);
        item->insertValueT(VID_CANCODE, VivurM800::canCodeWord(identifier));
        item->insertValueT(VID_IDNUM, slot);
        return item;
    }
};

TEST_F(SimVivurTest, ASummedStreamCarriesTheSlotsMarksAndChecksumInEightByteChunks)
{
    SimCanBusPair pair;
    for (std::uint16_t slot = 0; slot < 3; ++slot)
        ASSERT_TRUE(pair.addSource(0, *source(1, 0x5F0, slot)));
    pair.finishBuild(setup());
    ASSERT_EQ(pair.bus(0).streamType, SimCanBusPair::StreamSummed);
    EXPECT_EQ(pair.bus(0).streamId, 0x5F0u);
    ASSERT_EQ(pair.bus(0).templates.size(), 3u);
    for (std::size_t s = 0; s < 3; ++s) {
        const SimCanFrameTemplate& frame = pair.bus(0).templates[s];
        pair.bus(0).templates[s].payload = 0x0100 * (s + 1) + 0x10 * (s + 1);
        EXPECT_EQ(frame.definition.identifier, (s | Extended));
    }
    pair.step(link);
    ASSERT_EQ(link.canFrames.size(), 2u);
    Bytes stream = bytesOf(link.canFrames[0]);
    const Bytes tail = bytesOf(link.canFrames[1]);
    stream.insert(stream.end(), tail.begin(), tail.end());
    const Bytes body{0x01, 0x10, 0x02, 0x20, 0x03, 0x30, 6, 0xFC, 0xFB, 0xFA};
    std::uint8_t sum = 0;
    for (const std::uint8_t byte : body)
        sum = static_cast<std::uint8_t>(sum + byte);
    Bytes expected = body;
    expected.push_back(sum);
    EXPECT_EQ(stream, expected);
    for (const Message::CanFrame& frame : link.canFrames)
        EXPECT_EQ(frame.identifier, 0x5F0u);
    EXPECT_EQ(link.canFrames[1].length, 3);

    // Sent on every step, changed or not.
    link.clear();
    pair.step(link);
    EXPECT_EQ(link.canFrames.size(), 2u);
}

TEST_F(SimVivurTest, ACrcStreamEndsWithZlibsCrcMostSignificantByteFirst)
{
    SimCanBusPair pair;
    ASSERT_TRUE(pair.addSource(1, *source(3, 0x600, 1)));
    ASSERT_TRUE(pair.addSource(1, *source(3, 0x600, 0)));
    pair.finishBuild(setup());
    pair.bus(1).templates[0].payload = 0xBEEF;   // slot 1
    pair.bus(1).templates[1].payload = 0x1234;   // slot 0
    pair.step(link);
    Bytes stream;
    for (const Message::CanFrame& frame : link.canFrames) {
        const Bytes bytes = bytesOf(frame);
        stream.insert(stream.end(), bytes.begin(), bytes.end());
    }
    ASSERT_EQ(stream.size(), 4u + 8u);
    EXPECT_EQ((Bytes(stream.begin(), stream.begin() + 8)), (Bytes{0x82, 0x81, 0x80, 2, 0x12, 0x34, 0xBE, 0xEF}));
    const auto crc = static_cast<std::uint32_t>(::crc32(0L, stream.data(), 8));
    EXPECT_EQ((Bytes(stream.begin() + 8, stream.end())),
              (Bytes{static_cast<std::uint8_t>(crc >> 24), static_cast<std::uint8_t>(crc >> 16),
                     static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)}));
}

TEST_F(SimVivurTest, AStreamOfMoreSlotsThanAByteCountsIsAServiceError)
{
    SimCanBusPair pair;
    for (std::uint16_t slot = 0; slot < 128; ++slot)
        ASSERT_TRUE(pair.addSource(0, *source(1, 0x5F0, slot)));
    pair.finishBuild(setup());
    EXPECT_THROW(pair.step(link), kelm::narrow_cast_error);
}

TEST_F(SimCanBusTest, AdapterFramesReachTheHostWithTheLinksIdentifiers)
{
    auto port = kelm::makePort<FakeCanPort>();
    port->queue(portFrame(0x12345678, kelm::CanFrameKind::Extended, {1, 2, 3}));
    port->queue(portFrame(0x9123, kelm::CanFrameKind::Standard, {4}));
    port->queue(portFrame(0x7FF, kelm::CanFrameKind::Standard, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    SimCanBusPair pair;
    pair.bind(1, port, {true, true});
    pair.step(link);
    ASSERT_EQ(link.canFrames.size(), 3u);
    EXPECT_EQ(link.canFrames[0].bus, 1);
    EXPECT_EQ(link.canFrames[0].identifier, 0x12345678u | Extended);
    EXPECT_EQ(bytesOf(link.canFrames[0]), (Bytes{1, 2, 3}));
    EXPECT_EQ(link.canFrames[1].identifier, 0x123u) << "a standard identifier is 11 bits";
    EXPECT_EQ(link.canFrames[2].length, 8) << "a CAN FD frame's first 8 bytes";
    EXPECT_EQ(link.canFrames[2].data[7], 8);

    // With enableRx off the adapter is not read.
    port->queue(portFrame(0x10, kelm::CanFrameKind::Standard, {1}));
    pair.bind(1, port, {true, false});
    const int reads = port->reads;
    link.clear();
    pair.step(link);
    EXPECT_TRUE(link.canFrames.empty());
    EXPECT_EQ(port->reads, reads);
}

TEST_F(SimCanBusTest, FramesFromTheHostGoToTheAdapterOnlyWithEnableTx)
{
    auto port = kelm::makePort<FakeCanPort>();
    SimCanBusPair pair;
    pair.bind(0, port, {false, true});
    Message::CanFrame frame;
    frame.identifier = 0x18DB33F1 | Extended;
    frame.length = 3;
    frame.data = {1, 2, 3};
    pair.bus(0).fromHost(frame);
    EXPECT_TRUE(port->written().empty());

    pair.bind(0, port, {true, true});
    pair.bus(0).fromHost(frame);
    frame.identifier = 0x123;
    pair.bus(0).fromHost(frame);
    const std::vector<kelm::CanPortFrame> written = port->written();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].kind, kelm::CanFrameKind::Extended);
    EXPECT_EQ(written[0].id, 0x18DB33F1u);
    EXPECT_EQ(written[0].length, 3);
    EXPECT_EQ(written[1].kind, kelm::CanFrameKind::Standard);
    EXPECT_EQ(written[1].id, 0x123u);
}

TEST_F(SimCanBusTest, BindingsOutliveTheirPairAndRefuseAThirdBus)
{
    auto port = kelm::makePort<FakeCanPort>();
    {
        SimCanBusPair first;
        first.bind(1, port, {false, true});
        EXPECT_THROW(first.bind(2, port, {true, true}), kelm::Exception);
    }
    SimCanBusPair next;
    EXPECT_EQ(next.bus(1).port.get(), port.get());
    EXPECT_EQ(next.bus(1).options, (SimCanBindOptions{false, true}));
    EXPECT_FALSE(next.bus(0).port);
    next.bind(1, nullptr, {true, true});
    EXPECT_FALSE(simCanBindings()[1].port);
}

TEST_F(SimCanBusTest, AnInboxCarriesFramesOnlyWhileAPairHoldsIt)
{
    std::array<std::shared_ptr<SimCanInbox>, SimCanBusCount> inboxes{std::make_shared<SimCanInbox>(),
                                                                     std::make_shared<SimCanInbox>()};
    inboxes[0]->append(portFrame(0x1, kelm::CanFrameKind::Standard, {1}));
    {
        SimCanBusPair pair;
        pair.attachInboxes(inboxes);
        EXPECT_TRUE(inboxes[0]->isOpen());
        inboxes[0]->append(portFrame(0x2, kelm::CanFrameKind::Standard, {2}));
        pair.step(link);
        ASSERT_EQ(link.canFrames.size(), 1u) << "the frame appended before any pair held it is gone";
        EXPECT_EQ(link.canFrames[0].identifier, 0x2u);
    }
    EXPECT_FALSE(inboxes[0]->isOpen());
    inboxes[0]->append(portFrame(0x3, kelm::CanFrameKind::Standard, {3}));
    EXPECT_TRUE(inboxes[0]->take().empty());
}

// Two CAN-over-UDP ports on the loopback network, each the other's remote.
TEST_F(SimCanBusTest, AFrameReadFromABoundUdpAdapterReachesTheHost)
{
    constexpr std::uint32_t Loopback = 0x7F000001;
    auto freePort = [] {
        kelm::SocketPollSet set;
        kelm::UdpSocket probe(set);
        EXPECT_FALSE(probe.open().failed());
        EXPECT_FALSE(probe.bindTo(Loopback, 0).failed());
        return probe.localPort();
    };
    const std::uint16_t mine = freePort();
    const std::uint16_t theirs = freePort();
    auto bound = kelm::makePort<kelm::CanPortUDP>("127.0.0.1", theirs, mine);
    auto other = kelm::makePort<kelm::CanPortUDP>("127.0.0.1", mine, theirs);
    ASSERT_EQ(bound->open(kelm::CanBitTiming::classic(500000)), kelm::PcanStatus::Ok);
    ASSERT_EQ(other->open(kelm::CanBitTiming::classic(500000)), kelm::PcanStatus::Ok);
    SimCanBusPair pair;
    pair.bind(0, bound, {true, true});
    ASSERT_EQ(other->write(portFrame(0x1FEDCBA9, kelm::CanFrameKind::Extended, {9, 8})), kelm::PcanStatus::Ok);
    ASSERT_EQ(other->write(portFrame(0x345, kelm::CanFrameKind::Standard, {7})), kelm::PcanStatus::Ok);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (link.canFrames.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        pair.step(link);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(link.canFrames.size(), 2u);
    EXPECT_EQ(link.canFrames[0].identifier, 0x1FEDCBA9u | Extended);
    EXPECT_EQ(bytesOf(link.canFrames[0]), (Bytes{9, 8}));
    EXPECT_EQ(link.canFrames[1].identifier, 0x345u);

    // And the other way: a frame of the firmware goes out on the adapter.
    Message::CanFrame frame;
    frame.identifier = 0x1ABCD | Extended;
    frame.length = 2;
    frame.data = {0xAA, 0xBB};
    pair.bus(0).fromHost(frame);
    kelm::CanPortFrame got;
    kelm::CanStatus status = kelm::PcanStatus::QrcvEmpty;
    for (int attempt = 0; attempt < 50 && status != kelm::PcanStatus::Ok; ++attempt)
        status = other->read(&got, nullptr, 100);
    ASSERT_EQ(status, kelm::PcanStatus::Ok);
    EXPECT_EQ(got.kind, kelm::CanFrameKind::Extended);
    EXPECT_EQ(got.id, 0x1ABCDu);
}

} // namespace
