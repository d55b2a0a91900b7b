// The display plug-in's data logging: one host timer event (20 ticks and one update pass) of a
// booted firmware whose log samples a group of 64 codes of every source every millisecond, side
// by side with the same firmware with its log stopped. The tick runs inside the host's 1 ms
// timer: logging may add at most 20 us per timer event on the release build, printed as
// "added_us_per_event" beside the logged run.
#include "vzve9_fakehost.h"

#include "plugin/vzve9_simplugin.h"
#include "system/vzve9_firmware.h"
#include "system/vzve9_logmemory.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>

namespace {

using namespace vzve9;

constexpr std::uint32_t TicksPerEvent = 20;

// 64 codes: input words, timed values, logged values, serial fields, the firmware's figures,
// CAN byte rows of every width and codes that sample nothing, closed by the list's end.
constexpr std::array<std::uint16_t, 65> Codes = [] {
    std::array<std::uint16_t, 65> codes{};
    constexpr std::uint16_t Sources[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x11, 0x13, 0x15, 0x17, 0x20};
    for (std::size_t i = 0; i < 64; ++i)
        codes[i] = static_cast<std::uint16_t>(Sources[i % std::size(Sources)] << 8 | (i % 5));
    codes[64] = 0xFFFF;
    return codes;
}();

// Nanoseconds per timer event of the unlogged run, for the logged run's difference.
double g_unloggedNs = 0.0;

void timerEvents(benchmark::State& state, bool logging)
{
    FakeRigHost host;
    FirmwareShutdown();
    simulatorClose();
    SimPlugin* plugin = simulatorInit(host.host());
    if (!plugin || !plugin->vtbl->start(plugin)) {
        state.SkipWithError("the firmware did not boot");
        return;
    }
    LogMemory* log = firmwareLogMemory();
    log->setCodeList(Codes.data(), sizeof Codes);
    log->setInterval(1);
    if (logging)
        log->start();
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        host.timerEvent(plugin, TicksPerEvent);
        benchmark::ClobberMemory();
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - begin).count()
                      / static_cast<double>(state.iterations());
    if (logging) {
        state.counters["pages"] = static_cast<double>(log->pagesWritten());
        if (g_unloggedNs > 0.0)
            state.counters["added_us_per_event"] = (ns - g_unloggedNs) / 1000.0;
    } else {
        g_unloggedNs = ns;
    }
    FirmwareShutdown();
    simulatorClose();
}

void BM_UnloggedTimerEvent(benchmark::State& state)
{
    timerEvents(state, false);
}
BENCHMARK(BM_UnloggedTimerEvent);

void BM_LoggedTimerEvent(benchmark::State& state)
{
    timerEvents(state, true);
}
BENCHMARK(BM_LoggedTimerEvent);

}   // namespace
