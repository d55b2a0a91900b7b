// The display plug-in's frame: update passes over a screen 0 of recording gauges that each
// fill their rectangle, half of them on layer 0 in the static pass and half into the back
// buffer every frame, until the draw machine has presented one 800 x 480 frame into the host's
// 1280 x 720 frame. The draw machine, the passes and the composite before any real gauge kind;
// the goal is 300 frames per second on one core.
#include "vzve9_fakehost.h"
#include "vzve9_recordinggauge.h"
#include "vzve9_setupimage.h"

#include "plugin/vzve9_simplugin.h"
#include "system/vzve9_firmware.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

using namespace vzve9;

constexpr std::int16_t StaticFill = gaugetest::RecorderCode;
constexpr std::int16_t DynamicFill = gaugetest::RecorderCode + 1;

void BM_ScreenFrame(benchmark::State& state)
{
    const auto gauges = static_cast<std::uint16_t>(state.range(0));
    FakeRigHost host;
    FirmwareShutdown();
    simulatorClose();
    gaugetest::clearRecorderKinds();
    if (!gaugetest::registerRecorderKind(StaticFill, 3) || !gaugetest::registerRecorderKind(DynamicFill, 0)) {
        state.SkipWithError("the fill kinds were refused");
        return;
    }
    // A grid of 10 columns over the screen; every other gauge static.
    setupimage::Section page;
    page.value(1029, 0).type(109, gauges);
    for (std::uint16_t i = 0; i < gauges; ++i) {
        setupimage::Section gauge;
        gauge.value(1020, i % 2 ? DynamicFill : StaticFill)
            .value(1022, (i % 10) * 80)
            .value(1023, (i / 10) * 80 % 480)
            .value(1020, 76)
            .value(1021, 76)
            .value(1034, 0x0841u * (i % 31 + 1));
        page.sub(gauge);
    }
    setupimage::Image image;
    image.count(105, 1).section(page);
    image.place(host);
    SimPlugin* plugin = simulatorInit(host.host());
    if (!plugin || !plugin->vtbl->start(plugin)) {
        state.SkipWithError("the firmware did not boot");
        return;
    }
    for (auto _ : state) {
        const std::uint32_t presented = host.presents();
        while (host.presents() == presented)
            plugin->vtbl->update(plugin);
        benchmark::DoNotOptimize(host.frame());
        benchmark::ClobberMemory();
        // The recorders' journal would otherwise grow with every draw.
        gaugetest::clearJournal();
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    FirmwareShutdown();
    simulatorClose();
    gaugetest::clearRecorderKinds();
    gaugetest::clearJournal();
}
BENCHMARK(BM_ScreenFrame)->Arg(60);

}   // namespace
