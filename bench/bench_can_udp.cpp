// CAN over UDP on the loopback network: frames written by one CanPortUDP and read by another,
// one frame a round, against plain sendto and recvfrom of the same datagrams between two bare
// sockets. The port's "ratio_to_plain" counter is its time a frame over the plain calls'
// (target: at least 50 000 frames a second and a ratio of at most 2). And the CAN FD timing
// solver for the five rates of its table together, as every FD open runs it once (target:
// below 1 ms).

#include "can/display_candatagram.h"
#include "can/display_canfdtiming.h"
#include "can/display_canportudp.h"
#include "ports/display_socket.h"

#include "data/kelm_stream.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

constexpr std::uint32_t Loopback = 0x7F000001;
constexpr int PlainRounds = 20000;

kelm::CanPortFrame sampleFrame()
{
    kelm::CanPortFrame frame;
    frame.id = 0x18FF50E5;
    frame.kind = kelm::CanFrameKind::Extended;
    frame.length = 8;
    for (std::uint8_t i = 0; i < 8; ++i)
        frame.data[i] = i;
    return frame;
}

std::vector<std::uint8_t> sampleDatagram()
{
    kelm::TDynamicMemStream stream;
    kelm::encodeCanDatagram(sampleFrame(), stream);
    return stream.buffer();
}

// Two bare sockets on 127.0.0.1 exchanging the datagram of one frame.
class PlainPair
{
public:
    PlainPair() : m_sender(m_senderSet), m_receiver(m_receiverSet)
    {
        m_sender.open();
        m_sender.bindTo(Loopback, 0);
        m_receiver.open();
        m_receiver.bindTo(Loopback, 0);
        m_target = kelm::ipv4SocketAddress(Loopback, m_receiver.localPort());
    }

    bool round()
    {
        m_sender.sendTo(m_datagram.data(), m_datagram.size(), m_target);
        m_receiverSet.poll(1000);
        return !m_receiver.receiveFrom(m_buffer, sizeof m_buffer).failed();
    }

private:
    kelm::SocketPollSet m_senderSet;
    kelm::SocketPollSet m_receiverSet;
    kelm::UdpSocket m_sender;
    kelm::UdpSocket m_receiver;
    sockaddr_in m_target{};
    std::vector<std::uint8_t> m_datagram = sampleDatagram();
    std::uint8_t m_buffer[512];
};

double plainSecondsPerFrame()
{
    PlainPair pair;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < PlainRounds; ++i)
        pair.round();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / PlainRounds;
}

std::uint16_t freePort()
{
    kelm::SocketPollSet set;
    kelm::UdpSocket probe(set);
    probe.open();
    probe.bindTo(Loopback, 0);
    return probe.localPort();
}

void PlainSendRecv(benchmark::State& state)
{
    PlainPair pair;
    for (auto _ : state) {
        if (!pair.round())
            state.SkipWithError("the datagram was lost");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(PlainSendRecv)->UseRealTime();

void CanPortUdpWriteRead(benchmark::State& state)
{
    const std::uint16_t portA = freePort();
    const std::uint16_t portB = freePort();
    kelm::CanPortUDP a("127.0.0.1", portB, portA);
    kelm::CanPortUDP b("127.0.0.1", portA, portB);
    if (a.open(kelm::CanBitTiming::classic(500000)) != 0 || b.open(kelm::CanBitTiming::classic(500000)) != 0) {
        state.SkipWithError("the ports did not open");
        return;
    }
    const kelm::CanPortFrame frame = sampleFrame();
    kelm::CanPortFrame got;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        a.write(frame);
        if (b.read(&got, nullptr, 1000) != kelm::PcanStatus::Ok)
            state.SkipWithError("the frame was lost");
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    if (state.iterations() > 0)
        state.counters["ratio_to_plain"] = (seconds / static_cast<double>(state.iterations())) / plainSecondsPerFrame();
}
BENCHMARK(CanPortUdpWriteRead)->UseRealTime();

void SolveCanFdTimingFiveRows(benchmark::State& state)
{
    const std::uint64_t rows[5][2] = {
        {500000, 2000000}, {500000, 1000000}, {1000000, 4000000}, {500000, 4000000}, {125000, 500000},
    };
    for (auto _ : state) {
        for (const auto& row : rows)
            benchmark::DoNotOptimize(kelm::solveCanFdTiming(row[0], row[1], 87.5, 87.5));
    }
}
BENCHMARK(SolveCanFdTimingFiveRows)->Unit(benchmark::kMicrosecond);

} // namespace
