// CAN over UDP between ports on the loopback network: frames of every kind, raw datagrams of
// a plain socket (good, empty, broken, from strangers), time-outs, a second bind of a port in
// use, host names that do not resolve, the peer of a port without a remote, and a reader and
// a writer on two threads.

#include "can/display_canportudp.h"

#include "ports/test_portmonitorsink.h"

#include "testsupport.h"
#include "testsupport_logging.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using displaytest::RecordingSink;
using kelm::CanBitTiming;
using kelm::CanFrameFlags;
using kelm::CanFrameKind;
using kelm::CanPortFrame;
using kelm::CanPortUDP;
using kelm::PcanStatus;
using kelm::PortMonitorKind;
using testing::HasSubstr;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

constexpr std::uint32_t Loopback = 0x7F000001;
// The limit for reads that expect a datagram. Reads that expect none pass shorter times, because
// they last for the whole time given.
constexpr int ArrivalMs = 2000;

// A port the system hands out, free again once the probe has closed.
std::uint16_t freeUdpPort()
{
    kelm::SocketPollSet set;
    kelm::UdpSocket probe(set);
    EXPECT_FALSE(probe.open().failed());
    EXPECT_FALSE(probe.bindTo(Loopback, 0).failed());
    return probe.localPort();
}

// The length follows from the data, so a test of a bad length has to alter it afterwards. The data
// must fit the frame's array.
CanPortFrame frame(std::uint32_t id, std::uint32_t kind, Bytes data, std::uint8_t flags = 0)
{
    CanPortFrame f;
    f.id = id;
    f.kind = kind;
    f.flags = flags;
    f.length = static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), f.data.begin());
    return f;
}

Bytes bytesOf(const CanPortFrame& f)
{
    return Bytes(f.bytes().begin(), f.bytes().end());
}

// A plain UDP socket that sends hand-made datagrams from an address of its choice.
class RawSender
{
public:
    // The bound address is the source address the receiving port sees; port 0 lets the system give
    // the sender a number of its own.
    explicit RawSender(std::uint32_t address = Loopback) : m_socket(m_set)
    {
        EXPECT_FALSE(m_socket.open().failed());
        EXPECT_FALSE(m_socket.bindTo(address, 0).failed());
    }
    void send(const Bytes& datagram, std::uint16_t port)
    {
        ASSERT_FALSE(m_socket.sendTo(datagram.data(), datagram.size(), kelm::ipv4SocketAddress(Loopback, port)).failed());
    }
    std::uint16_t port() const { return m_socket.localPort(); }
    // One datagram, or nothing within the time.
    Bytes receive(int timeoutMs)
    {
        // An empty result stands for a time-out, a failed receive and an empty datagram alike.
        if (!m_socket.waitReadable(timeoutMs))
            return {};
        Bytes buffer(600);
        const kelm::SocketResult got = m_socket.receiveFrom(buffer.data(), buffer.size());
        buffer.resize(got.failed() ? 0 : static_cast<std::size_t>(got.value));
        return buffer;
    }

private:
    // Members are built in the order of declaration and the socket is built from the set, so the
    // set stays above it.
    kelm::SocketPollSet m_set;
    kelm::UdpSocket m_socket;
};

// After four letters and a zero come the record count and the records. A record is a type byte,
// the number of bytes after its three-byte head, a zero and the content. For type 2 the content is
// the identifier word, low byte first, and then the data: 2, 5, 0, 0x10, 0, 0, 0, 0x77 is frame
// 0x10 with one data byte, and 5 is 4 + 1. The caller keeps count and records in step.
Bytes classicDatagram(std::uint8_t count, std::initializer_list<Bytes> records)
{
    Bytes bytes{'k', 'C', 'A', 'N', 0, count};
    for (const Bytes& r : records)
        bytes.insert(bytes.end(), r.begin(), r.end());
    return bytes;
}

// Two ports on 127.0.0.1, each the other's remote.
class CanPortUdpPair : public testing::Test
{
protected:
    void SetUp() override
    {
        portA = freeUdpPort();
        portB = freeUdpPort();
        // The arguments are remote host, remote port and local port, so the two numbers are
        // crossed between a and b.
        a = std::make_unique<CanPortUDP>("127.0.0.1", portB, portA);
        b = std::make_unique<CanPortUDP>("127.0.0.1", portA, portB);
        // Set before open, because open itself reports to the monitor and a test checks those
        // texts.
        a->setMonitor(sinkA);
        b->setMonitor(sinkB);
        ASSERT_EQ(a->open(CanBitTiming::classic(500000)), PcanStatus::Ok);
        ASSERT_EQ(b->open(CanBitTiming::classic(500000)), PcanStatus::Ok);
    }

    std::uint16_t portA = 0;
    std::uint16_t portB = 0;
    std::shared_ptr<RecordingSink> sinkA = std::make_shared<RecordingSink>();
    std::shared_ptr<RecordingSink> sinkB = std::make_shared<RecordingSink>();
    std::unique_ptr<CanPortUDP> a;
    std::unique_ptr<CanPortUDP> b;
};

TEST_F(CanPortUdpPair, FramesOfEveryKindArriveWhole)
{
    const CanPortFrame sent[] = {
        frame(0x123, CanFrameKind::Standard, {1, 2, 3}),
        frame(0x18FF50E5, CanFrameKind::Extended, {0xDE, 0xAD, 0xBE, 0xEF, 0, 1, 2, 3}),
        frame(0x7DF, CanFrameKind::Remote, {}),
        frame(0x456, CanFrameKind::Standard, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
              CanFrameFlags::Fd | CanFrameFlags::BitRateSwitch),
    };
    for (const CanPortFrame& f : sent)
        ASSERT_EQ(a->write(f), PcanStatus::Ok);
    for (const CanPortFrame& f : sent) {
        CanPortFrame got;
        std::uint64_t stamp = 12345;
        ASSERT_EQ(b->read(&got, &stamp, ArrivalMs), PcanStatus::Ok);
        EXPECT_EQ(got.id, f.id);
        EXPECT_EQ(got.kind, f.kind);
        EXPECT_EQ(got.flags, f.flags);
        EXPECT_EQ(bytesOf(got), bytesOf(f));
        EXPECT_EQ(stamp, 12345u) << "no time stamp is written";
    }
    // The monitor sees the data bytes alone, with no frame header.
    const auto sentEntries = sinkA->entries();
    const auto traffic = std::count_if(sentEntries.begin(), sentEntries.end(),
                                       [](const auto& e) { return e.record.kind == PortMonitorKind::Sent; });
    EXPECT_EQ(traffic, 4);
    const auto received = sinkB->entries().back();
    EXPECT_EQ(received.record.kind, PortMonitorKind::Received);
    EXPECT_EQ(received.record.frameInfo, kelm::PortFrameInfo{});
    EXPECT_EQ(received.payload.size(), 12u);
}

TEST_F(CanPortUdpPair, OpenTellsTheMonitorWhatItResolvedAndBinds)
{
    std::vector<std::string> texts;
    for (const auto& e : sinkA->entries())
        texts.push_back(e.payload);
    EXPECT_THAT(texts, testing::ElementsAre("Resolving remote host: 127.0.0.1", "Resolved remote host: 127.0.0.1",
                                            "Binding to local port " + std::to_string(portA) + ", remote port is " +
                                                std::to_string(portB) + "."));
}

TEST_F(CanPortUdpPair, RawDatagramsFromTheRemoteHost)
{
    // The sender's port is not portA, yet b takes its datagrams: with a remote host given, the
    // address decides and not the port.
    RawSender raw;
    CanPortFrame got;

    // A remote frame is bit 30 of the identifier word.
    raw.send(classicDatagram(1, {{2, 4, 0, 0x21, 0x01, 0x00, 0x40}}), portB);
    // The bytes 0x21, 0x01, 0x00, 0x40 make the word 0x40000121; without the mark in bit 30, 0x121
    // is left.
    ASSERT_EQ(b->read(&got, nullptr, ArrivalMs), PcanStatus::Ok);
    EXPECT_EQ(got.kind, CanFrameKind::Remote);
    EXPECT_EQ(got.id, 0x121u);

    // No records: a good datagram with nothing in it.
    raw.send(classicDatagram(0, {}), portB);
    EXPECT_EQ(b->read(&got, nullptr, ArrivalMs), PcanStatus::QrcvEmpty);

    // A classic record of 13 bytes ends the parse; the record before it is still delivered.
    Bytes tooLong{2, 13, 0};
    // Filled up to 3 + 13 = 16 bytes, so the datagram is complete and only the length is wrong: 4
    // bytes of identifier leave 9 of data, one over the classic 8.
    tooLong.resize(16, 0);
    raw.send(classicDatagram(2, {{2, 5, 0, 0x10, 0, 0, 0, 0x77}, tooLong}), portB);
    // The error comes out first, although a good frame is already queued; the next read finds that
    // frame without waiting.
    EXPECT_EQ(b->read(&got, nullptr, ArrivalMs), PcanStatus::Unknown);
    ASSERT_EQ(b->read(&got, nullptr, 0), PcanStatus::Ok);
    EXPECT_EQ(got.id, 0x10u);
    EXPECT_EQ(bytesOf(got), Bytes{0x77});

    // A record of an unknown type is skipped by its length.
    raw.send(classicDatagram(2, {{7, 3, 0, 9, 9, 9}, {2, 4, 0, 0x11, 0, 0, 0}}), portB);
    // The unknown record takes 3 + 3 bytes, which puts the parser at the start of the frame
    // record.
    ASSERT_EQ(b->read(&got, nullptr, ArrivalMs), PcanStatus::Ok);
    EXPECT_EQ(got.id, 0x11u);

    // A datagram that ends inside a record fails without throwing.
    raw.send(Bytes{'k', 'C', 'A', 'N', 0, 1, 2, 8}, portB);
    // The record announces 8 bytes and the datagram ends right after that number.
    EXPECT_EQ(b->read(&got, nullptr, ArrivalMs), PcanStatus::Unknown);
    raw.send(Bytes{'x', 'C', 'A', 'N', 0, 0}, portB);
    EXPECT_EQ(b->read(&got, nullptr, ArrivalMs), PcanStatus::Unknown);
}

TEST_F(CanPortUdpPair, DatagramsFromOtherHostsAreDropped)
{
    // 127.0.0.2 is this machine too, but not the remote host the port was given.
    RawSender stranger(0x7F000002);
    stranger.send(classicDatagram(1, {{2, 4, 0, 0x66, 0, 0, 0}}), portB);
    CanPortFrame got;
    EXPECT_EQ(b->read(&got, nullptr, 300), PcanStatus::QrcvEmpty);
    // A frame from the right host shows that b still receives, and its identifier shows that 0x66
    // was not kept in the queue.
    ASSERT_EQ(a->write(frame(0x67, CanFrameKind::Standard, {})), PcanStatus::Ok);
    ASSERT_EQ(b->read(&got, nullptr, ArrivalMs), PcanStatus::Ok);
    EXPECT_EQ(got.id, 0x67u);
}

TEST_F(CanPortUdpPair, ReadWithoutAPlaceLeavesTheFrameQueued)
{
    ASSERT_EQ(a->write(frame(0x31, CanFrameKind::Standard, {5})), PcanStatus::Ok);
    // Ok here means that a frame is waiting. The PEAK port differs: there a read without a place
    // takes the frame out.
    ASSERT_EQ(b->read(nullptr, nullptr, ArrivalMs), PcanStatus::Ok);
    EXPECT_EQ(b->status(), PcanStatus::Ok);
    CanPortFrame got;
    ASSERT_EQ(b->read(&got, nullptr, 0), PcanStatus::Ok);
    EXPECT_EQ(got.id, 0x31u);
    EXPECT_EQ(b->read(&got, nullptr, 0), PcanStatus::QrcvEmpty);
}

TEST_F(CanPortUdpPair, ReadWithoutTrafficWaitsItsTimeThenReportsEmpty)
{
    CanPortFrame got;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(b->read(&got, nullptr, 200), PcanStatus::QrcvEmpty);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound leaves 10 ms for coarse timers, the upper one allows for a busy machine.
    EXPECT_GE(waited, 190ms);
    EXPECT_LT(waited, 5s);
    EXPECT_EQ(b->read(&got, nullptr, 0), PcanStatus::QrcvEmpty);
}

TEST_F(CanPortUdpPair, StatusFlushAndResetBus)
{
    EXPECT_EQ(b->status(), PcanStatus::QrcvEmpty);
    ASSERT_EQ(a->write(frame(0x41, CanFrameKind::Standard, {})), PcanStatus::Ok);
    ASSERT_EQ(a->write(frame(0x42, CanFrameKind::Standard, {})), PcanStatus::Ok);
    // status takes in the waiting datagram.
    for (int i = 0; i < 200 && b->status() != PcanStatus::Ok; ++i)
        std::this_thread::sleep_for(5ms);
    // The loop above gives the first datagram up to 200 times 5 ms, one second, to arrive.
    EXPECT_EQ(b->status(), PcanStatus::Ok);
    // At this point 0x42 may be in the queue or still in the socket; flush has to clear both
    // places.
    EXPECT_EQ(b->flush(), PcanStatus::Ok);
    CanPortFrame got;
    EXPECT_EQ(b->read(&got, nullptr, 50), PcanStatus::QrcvEmpty) << "flush drops queued frames and datagrams";

    ASSERT_EQ(a->write(frame(0x43, CanFrameKind::Standard, {})), PcanStatus::Ok);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(b->resetBus(), PcanStatus::Ok);
    EXPECT_EQ(b->read(&got, nullptr, 50), PcanStatus::QrcvEmpty);
}

TEST_F(CanPortUdpPair, ASecondBindOfAPortInUseKeepsTheOldSocket)
{
    // b's own socket still holds portB, so the new bind fails. The old socket survives a failed
    // open, unlike in PCanPort, whose open closes first.
    EXPECT_EQ(b->open(CanBitTiming::classic(500000)), PcanStatus::NetInUse);
    EXPECT_TRUE(b->isOpen());
    EXPECT_THAT(sinkB->entries().back().payload, HasSubstr("Bind failed - error "));
    EXPECT_EQ(sinkB->entries().back().record.kind, PortMonitorKind::ErrorText);
    ASSERT_EQ(a->write(frame(0x51, CanFrameKind::Standard, {1})), PcanStatus::Ok);
    CanPortFrame got;
    ASSERT_EQ(b->read(&got, nullptr, ArrivalMs), PcanStatus::Ok);
    EXPECT_EQ(got.id, 0x51u);
}

TEST_F(CanPortUdpPair, ClosedPortsAndBadLengths)
{
    EXPECT_TRUE(b->isBusOk());
    CanPortFrame tooLong = frame(1, CanFrameKind::Standard, {});
    tooLong.length = 65;
    EXPECT_EQ(a->write(tooLong), PcanStatus::IllParamVal);
    b->close();
    b->close();
    EXPECT_FALSE(b->isOpen());
    EXPECT_FALSE(b->isBusOk());
    CanPortFrame got;
    // A closed port answers NoDriver to read, status, write and flush, while resetBus further down
    // still reports Ok.
    EXPECT_EQ(b->read(&got, nullptr, 10), PcanStatus::NoDriver);
    EXPECT_EQ(b->status(), PcanStatus::NoDriver);
    EXPECT_EQ(b->write(got), PcanStatus::NoDriver);
    EXPECT_EQ(b->flush(), PcanStatus::NoDriver);
    EXPECT_EQ(b->resetBus(), PcanStatus::Ok);
    // The timing comes back as it was asked for, where the PEAK port answers with the rates and
    // sample points of its table row.
    const CanBitTiming odd{123, 456, 60.0, 70.0};
    const CanBitTiming same = b->bitTiming(odd);
    EXPECT_EQ(same.nominalBitRate, 123u);
    EXPECT_EQ(same.dataBitRate, 456u);
    EXPECT_EQ(same.dataSamplePoint, 70.0);
}

TEST(CanPortUdpOpen, AHostThatDoesNotResolveLeavesThePortClosed)
{
    auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    CanPortUDP port("no-such-host.invalid", 5000, freeUdpPort());
    EXPECT_EQ(port.open(CanBitTiming::classic(500000)), PcanStatus::IllNet);
    EXPECT_FALSE(port.isOpen());
    ASSERT_FALSE(log->lines.empty());
    EXPECT_THAT(log->lines.back(), HasSubstr("<Error> :getaddrinfo failed with error: "));

    EXPECT_EQ(kelm::resolveIPv4Host("localhost"), Loopback);
    EXPECT_EQ(kelm::resolveIPv4Host("127.0.0.9"), 0x7F000009u);
}

TEST(CanPortUdpOpen, ASocketThatCannotBeMadeIsAResourceFailure)
{
    CanPortUDP port("127.0.0.1", 5000, freeUdpPort());
    const auto sink = std::make_shared<RecordingSink>();
    port.setMonitor(sink);
    // The port opened once before reports to its sink: the sanitizer checks a virtual call's
    // type through a pipe the first time it meets it, which it cannot make under the limit.
    ASSERT_EQ(port.open(CanBitTiming::classic(500000)), PcanStatus::Ok);
    port.close();
    {
        // While this object lives the process gets no new descriptor; the block ends that before
        // the checks below.
        const testsupport::DescriptorLimit noMore(0);
        EXPECT_EQ(port.open(CanBitTiming::classic(500000)), PcanStatus::Resource);
    }
    EXPECT_FALSE(port.isOpen());
    // 24 is EMFILE on Linux, too many open files.
    EXPECT_THAT(sink->entries().back().payload, HasSubstr("Open socket failed - error 24: "));
    EXPECT_EQ(sink->entries().back().record.kind, PortMonitorKind::ErrorText);
}

TEST(CanPortUdpOpen, WithoutARemoteThePortAnswersItsFirstPeerOnly)
{
    const std::uint16_t serverPort = freeUdpPort();
    CanPortUDP server("", 0, serverPort);
    ASSERT_EQ(server.open(CanBitTiming::classic(500000)), PcanStatus::Ok);
    EXPECT_EQ(server.write(frame(0x1, CanFrameKind::Standard, {})), PcanStatus::Unknown) << "no peer yet";

    RawSender first;
    first.send(classicDatagram(1, {{2, 4, 0, 0x22, 0, 0, 0}}), serverPort);
    CanPortFrame got;
    ASSERT_EQ(server.read(&got, nullptr, ArrivalMs), PcanStatus::Ok);
    EXPECT_EQ(got.id, 0x22u);

    // Another sender, even on this machine, cannot take the bus over.
    RawSender second;
    second.send(classicDatagram(1, {{2, 4, 0, 0x23, 0, 0, 0}}), serverPort);
    // The second sender has the same address but another port, so for a peer learned from its
    // first datagram the port counts as well. With a remote host given, as in the tests above, it
    // does not.
    EXPECT_EQ(server.read(&got, nullptr, 300), PcanStatus::QrcvEmpty);

    ASSERT_EQ(server.write(frame(0x24, CanFrameKind::Standard, {9})), PcanStatus::Ok);
    const Bytes reply = first.receive(ArrivalMs);
    // Length 5 is the 4 bytes of the identifier and one data byte.
    EXPECT_EQ(reply, (Bytes{'k', 'C', 'A', 'N', 0, 1, 2, 5, 0, 0x24, 0, 0, 0, 9}));
    EXPECT_TRUE(second.receive(100).empty());
}

TEST(CanPortUdpThreads, AReaderAndWritersOnOtherThreads)
{
    constexpr int Frames = 300;
    const std::uint16_t portA = freeUdpPort();
    const std::uint16_t portB = freeUdpPort();
    CanPortUDP a("127.0.0.1", portB, portA);
    CanPortUDP b("127.0.0.1", portA, portB);
    ASSERT_EQ(a.open(CanBitTiming::classic(500000)), PcanStatus::Ok);
    ASSERT_EQ(b.open(CanBitTiming::classic(500000)), PcanStatus::Ok);
    b.setMonitor(std::make_shared<RecordingSink>());

    // The counter and the stop flag are used by two threads at once, hence atomic. ids is filled
    // by the reader alone and read here only after join, so it needs no lock.
    std::atomic<int> receivedByB{0};
    std::atomic<bool> stop{false};
    std::vector<std::uint32_t> ids;
    std::thread reader([&] {
        CanPortFrame got;
        while (!stop && receivedByB < Frames) {
            // The short time lets the reader look at stop again even when no more frames come.
            if (b.read(&got, nullptr, 20) == PcanStatus::Ok) {
                ids.push_back(got.id);
                ++receivedByB;
            }
        }
    });
    // b writes back from a thread of its own while its reader reads.
    std::thread echo([&] {
        // Nobody reads port a until the end, so some of these frames may be lost in a full buffer;
        // the write results are not checked.
        for (int i = 0; i < Frames; ++i)
            b.write(frame(static_cast<std::uint32_t>(i), CanFrameKind::Extended, {1}));
    });
    int sent = 0;
    // With 40 sent and 8 received, 32 are in flight, and the loop yields until the reader has
    // taken one more.
    while (sent < Frames) {
        // Keep the loopback buffer from overflowing: no more than a few frames in flight.
        if (sent - receivedByB < 32)
            ASSERT_EQ(a.write(frame(static_cast<std::uint32_t>(sent++), CanFrameKind::Standard, {2})), PcanStatus::Ok);
        else
            std::this_thread::yield();
    }
    // UDP does not resend, so a lost frame would never come; the deadline turns an endless wait
    // into a failed check.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (receivedByB < Frames && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    stop = true;
    reader.join();
    echo.join();
    // Has to end the test when frames are missing, because the loop below indexes ids up to Frames
    // - 1.
    ASSERT_EQ(receivedByB.load(), Frames);
    for (int i = 0; i < Frames; ++i)
        EXPECT_EQ(ids[static_cast<std::size_t>(i)], static_cast<std::uint32_t>(i));
    int echoed = 0;
    CanPortFrame got;
    // The first 50 ms without a frame end the count. One frame is enough, since the number the
    // buffer kept is not fixed.
    while (a.read(&got, nullptr, 50) == PcanStatus::Ok)
        ++echoed;
    EXPECT_GT(echoed, 0);
}

} // namespace
