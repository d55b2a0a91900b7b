// The display link on the loopback network. uploadSetup of a 2 MB binary through the
// command-record driver over the TCP display port to the tests' fake display, until the
// display has taken it (a boot-code exchange after the upload), against a plain TCP send of
// the same bytes in 2048-byte writes until a receiver has them all and answers one byte; the
// upload's "ratio_to_plain" counter is its time over the plain one's (targets: below 50 ms,
// ratio at most 3). And one command's round trip through the driver service: posted, executed
// on the service thread, its completion signal carried to this benchmark's own loop and
// completed there (target: below 50 microseconds).

#include "bench_loopbackserver.h"
#include "bench_postedsignals.h"
#include "display_fakedisplay.h"
#include "display_memorystream.h"
#include "link/display_driverservice.h"
#include "link/display_driverv1.h"
#include "ports/display_displayporttcp.h"
#include "ports/display_socket.h"

#include "core/kelm_postsignal.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using benchsupport::Loopback;
constexpr std::size_t TransferBytes = 2 * 1024 * 1024;
constexpr std::size_t WriteBytes = 2048;

std::vector<std::uint8_t> setupBinary()
{
    std::vector<std::uint8_t> bytes(TransferBytes);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
    return bytes;
}

// Takes whole transfers of TransferBytes and answers each with one byte.
void receiveTransfers(kelm::Socket& connection, const std::atomic<bool>& stopping)
{
    std::vector<std::uint8_t> buffer(65536);
    std::size_t got = 0;
    while (!stopping.load()) {
        if (!connection.waitReadable(20))
            continue;
        const kelm::SocketResult result = connection.receive(buffer.data(), buffer.size());
        if (result.failed() || result.value == 0)
            return;
        got += static_cast<std::size_t>(result.value);
        if (got >= TransferBytes) {
            got -= TransferBytes;
            const std::uint8_t done = 1;
            connection.send(&done, 1);
        }
    }
}

// A connection to a receiver of transfers, made once: a transfer is the 2 MB in 2048-byte writes and the
// receiver's one-byte answer.
class PlainLink
{
public:
    PlainLink() : m_bytes(setupBinary()), m_socket(m_set)
    {
        m_socket.openStream();
        // As the display port does: without it the last small write waits for an
        // acknowledgement the receiver delays.
        m_socket.setNoDelay();
        m_connected = !m_socket.connect(kelm::ipv4SocketAddress(Loopback, m_receiver.port()), 2000).failed();
    }

    bool transfer()
    {
        if (!m_connected)
            return false;
        for (std::size_t at = 0; at < m_bytes.size(); at += WriteBytes) {
            std::size_t sent = 0;
            while (sent < WriteBytes) {
                const kelm::SocketResult result = m_socket.send(m_bytes.data() + at + sent, WriteBytes - sent);
                if (result.failed())
                    return false;
                sent += static_cast<std::size_t>(result.value);
            }
        }
        std::uint8_t done = 0;
        return m_socket.receive(&done, 1).value == 1;
    }

private:
    std::vector<std::uint8_t> m_bytes;
    benchsupport::LoopbackServer m_receiver{receiveTransfers};
    kelm::SocketPollSet m_set;
    kelm::Socket m_socket;
    bool m_connected = false;
};

// After one transfer that warms the connection up.
double plainSecondsPerTransfer(int rounds)
{
    PlainLink link;
    if (!link.transfer())
        return 0.0;
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round)
        if (!link.transfer())
            return 0.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void PlainSend2MB(benchmark::State& state)
{
    PlainLink link;
    for (auto _ : state) {
        if (!link.transfer()) {
            state.SkipWithError("the receiver went away");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TransferBytes));
}
BENCHMARK(PlainSend2MB)->UseRealTime()->Unit(benchmark::kMillisecond);

void UploadSetup2MB(benchmark::State& state)
{
    displaytest::FakeDisplay display;
    auto port = kelm::makePort<Display::DisplayPortTCP>(display.presence());
    if (!port->lockedStatus().isEmpty()) {
        state.SkipWithError("no connection");
        return;
    }
    Display::DriverV1 driver(kelm::RefCountedGuardedPtr<kelm::PortBase>(port), Display::DriverInfo::findByName(L"PX4-68"));
    const std::vector<std::uint8_t> bytes = setupBinary();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const auto stream = std::make_shared<displaytest::MemoryStream>(bytes);
        if (!driver.uploadSetup(stream).succeeded() || !std::get<0>(driver.getBootCodeVersion()).succeeded()) {
            state.SkipWithError("the upload failed");
            return;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TransferBytes));
    const double plain = plainSecondsPerTransfer(10);
    if (plain > 0 && state.iterations() > 0)
        state.counters["ratio_to_plain"] = (seconds / static_cast<double>(state.iterations())) / plain;
}
BENCHMARK(UploadSetup2MB)->UseRealTime()->Unit(benchmark::kMillisecond);

void CommandRoundTrip(benchmark::State& state)
{
    const kelm::SignalRoute previous = kelm::setSignalRoute(&benchsupport::keepPosted);
    {
        Display::DriverService service;
        Display::DriverServiceThread thread(service);
        thread.start();
        std::int64_t value = 0;
        for (auto _ : state) {
            bool done = false;
            service.post(Display::makeCommand([&value] { return std::make_tuple(Display::Error{}, ++value); },
                                              [&done](const Display::Error&, std::int64_t) { done = true; }));
            while (!done)
                benchsupport::emitPosted(true);
        }
        benchmark::DoNotOptimize(value);
    }
    kelm::setSignalRoute(previous);
}
BENCHMARK(CommandRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace
