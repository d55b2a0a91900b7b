// The display ports on the loopback network. One discovery round trip through a service of
// its own (the request from the service's socket to a responder, the answer received,
// checked, turned into a presence record and handed to the GUI side) against a bare UDP echo
// of the same sizes; the service's "ratio_to_echo" counter is its time over the echo's
// (target: below 1 ms a round trip and at most 2). And DisplayPortTCP::read of 2 MB in
// 2048-byte requests from a loopback sender against plain recv calls of the same sizes; the
// port's "ratio_to_recv" counter is its throughput over the plain one's (target: at least 0.5).

#include "bench_loopbackserver.h"
#include "bench_postedsignals.h"
#include "discovery/display_ethernetdiscoveryservice.h"
#include "ports/display_displayporttcp.h"
#include "ports/display_ethernetpresence.h"
#include "ports/display_socket.h"

#include "core/kelm_postsignal.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

using benchsupport::Loopback;
constexpr std::size_t TransferBytes = 2 * 1024 * 1024;
constexpr std::size_t RequestBytes = 2048;

class ManualClock final : public kelm::ClockSource
{
public:
    std::uint32_t timerMilliseconds() override { return now; }
    std::uint64_t counter() override { return now; }
    std::int64_t counterFrequency() override { return 1000; }
    std::uint32_t localTimeOfDayMilliseconds() override { return now; }

    std::uint32_t now = 0;
};

// A display that answers every request at once.
class Responder
{
public:
    Responder() : m_socket(m_set)
    {
        m_socket.open();
        m_socket.bindTo(Loopback, 0);
        m_answer = kelm::PresenceAnswer::fromTexts("PX4-68", "01X00", 1234, "", 5000).bytes();
    }

    std::uint16_t port() const { return m_socket.localPort(); }

    // Waits for one datagram and answers it with bytes of the answer's size.
    void answerOne(bool checkRequest)
    {
        std::uint8_t buffer[1024];
        m_set.poll(1000);
        const kelm::SocketResult got = m_socket.receiveFrom(buffer, sizeof buffer);
        if (got.failed())
            return;
        if (checkRequest && !kelm::isDiscoveryRequest(std::span(buffer, static_cast<std::size_t>(got.value))))
            return;
        m_socket.sendTo(m_answer.data(), m_answer.size(), m_socket.peerAddress());
    }

private:
    kelm::SocketPollSet m_set;
    kelm::UdpSocket m_socket;
    kelm::PresenceAnswerBytes m_answer{};
};

double echoSecondsPerRoundTrip(int rounds)
{
    Responder responder;
    kelm::SocketPollSet set;
    kelm::UdpSocket socket(set);
    socket.open();
    socket.bindTo(Loopback, 0);
    const kelm::DiscoveryRequest request = kelm::discoveryRequest();
    const sockaddr_in target = kelm::ipv4SocketAddress(Loopback, responder.port());
    std::uint8_t buffer[1024];
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        socket.sendTo(request.data(), request.size(), target);
        responder.answerOne(false);
        set.poll(1000);
        socket.receiveFrom(buffer, sizeof buffer);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void UdpEchoRoundTrip(benchmark::State& state)
{
    Responder responder;
    kelm::SocketPollSet set;
    kelm::UdpSocket socket(set);
    socket.open();
    socket.bindTo(Loopback, 0);
    const kelm::DiscoveryRequest request = kelm::discoveryRequest();
    const sockaddr_in target = kelm::ipv4SocketAddress(Loopback, responder.port());
    std::uint8_t buffer[1024];
    for (auto _ : state) {
        socket.sendTo(request.data(), request.size(), target);
        responder.answerOne(false);
        set.poll(1000);
        benchmark::DoNotOptimize(socket.receiveFrom(buffer, sizeof buffer));
    }
}
BENCHMARK(UdpEchoRoundTrip);

void DiscoveryRoundTrip(benchmark::State& state)
{
    const kelm::SignalRoute previous = kelm::setSignalRoute(&benchsupport::keepPosted);
    ManualClock clock;
    Responder responder;
    kelm::DiscoveryEndpoints endpoints = kelm::loopbackDiscoveryEndpoints(responder.port());
    kelm::EthernetDiscoveryService service(std::move(endpoints), clock, kelm::EthernetDiscoveryService::Worker::Manual);
    std::int64_t records = 0;
    service.presenceReceived.connect([&records](const kelm::EthernetPresenceInfo&) { ++records; });

    const auto start = std::chrono::steady_clock::now();
    std::int64_t rounds = 0;
    for (auto _ : state) {
        // A broadcast is due: a second later, with the search renewed.
        clock.now += 1000;
        service.refresh();
        service.step();
        responder.answerOne(true);
        const std::int64_t before = records;
        while (records == before) {
            service.step();
            benchsupport::emitPosted();
        }
        ++rounds;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    kelm::setSignalRoute(previous);
    if (rounds > 0)
        state.counters["ratio_to_echo"] = (seconds / static_cast<double>(rounds)) / echoSecondsPerRoundTrip(1000);
}
BENCHMARK(DiscoveryRoundTrip);

// A server that sends without pause to whoever connects, until told to stop.
class Sender
{
public:
    kelm::EthernetPresenceInfo presence() const
    {
        kelm::EthernetPresenceInfo info;
        info.raw = kelm::PresenceAnswer::fromTexts("PX4-68", "01X00", 1234, "", m_server.port()).bytes();
        info.addressText = "127.0.0.1";
        return info;
    }

private:
    static void send(kelm::Socket& connection, const std::atomic<bool>& stopping)
    {
        connection.setNonBlocking();
        const std::vector<std::uint8_t> block(65536, 0x5A);
        while (!stopping.load()) {
            if (connection.send(block.data(), block.size()).failed())
                connection.waitWritable(20);
        }
    }

    benchsupport::LoopbackServer m_server{send};
};

double plainBytesPerSecond(const Sender& sender)
{
    kelm::SocketPollSet set;
    kelm::Socket socket(set);
    socket.openStream();
    const kelm::EthernetPresenceInfo presence = sender.presence();
    socket.connect(kelm::ipv4SocketAddress(Loopback, presence.tcpPort()), 2000);
    std::vector<std::uint8_t> buffer(RequestBytes);
    const auto start = std::chrono::steady_clock::now();
    std::size_t total = 0;
    while (total < 8 * TransferBytes) {
        std::size_t got = 0;
        while (got < RequestBytes) {
            const kelm::SocketResult result = socket.receive(buffer.data() + got, RequestBytes - got);
            if (result.failed() || result.value == 0)
                return 0.0;
            got += static_cast<std::size_t>(result.value);
        }
        total += got;
    }
    return static_cast<double>(total) / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void PlainRecv2MB(benchmark::State& state)
{
    Sender sender;
    kelm::SocketPollSet set;
    kelm::Socket socket(set);
    socket.openStream();
    socket.connect(kelm::ipv4SocketAddress(Loopback, sender.presence().tcpPort()), 2000);
    std::vector<std::uint8_t> buffer(RequestBytes);
    for (auto _ : state) {
        for (std::size_t total = 0; total < TransferBytes; total += RequestBytes) {
            std::size_t got = 0;
            while (got < RequestBytes) {
                const kelm::SocketResult result = socket.receive(buffer.data() + got, RequestBytes - got);
                if (result.failed() || result.value == 0) {
                    state.SkipWithError("the sender went away");
                    return;
                }
                got += static_cast<std::size_t>(result.value);
            }
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TransferBytes));
}
BENCHMARK(PlainRecv2MB)->UseRealTime();

void DisplayPortTcpRead2MB(benchmark::State& state)
{
    Sender sender;
    Display::DisplayPortTCP port(sender.presence());
    if (!port.status().isEmpty()) {
        state.SkipWithError("no connection");
        return;
    }
    kelm::PortCanRunCheckerAlways always;
    std::vector<std::uint8_t> buffer(RequestBytes);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (std::size_t total = 0; total < TransferBytes; total += RequestBytes) {
            std::uint32_t received = 0;
            if (!port.read(buffer.data(), RequestBytes, &received, always).isEmpty()) {
                state.SkipWithError("the read failed");
                return;
            }
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TransferBytes));
    Sender plainSender;
    const double plain = plainBytesPerSecond(plainSender);
    if (seconds > 0 && plain > 0)
        state.counters["ratio_to_recv"] =
            (static_cast<double>(state.iterations() * TransferBytes) / seconds) / plain;
}
BENCHMARK(DisplayPortTcpRead2MB)->UseRealTime();

} // namespace
