// The display plug-in's layer composite: the static layer and both dynamic layers of the
// display (800 x 480, the dynamic two keyed on black) written into the host's 1280 x 720
// frame, as every presented frame does. It is the floor under the frame rate of a whole
// update pass, which aims at 300 frames per second on one core.
#include "vzve9_fakehost.h"

#include "plugin/vzve9_simplugin.h"
#include "lcd/vzve9_lcdlayers.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace vzve9;

std::vector<std::uint8_t> layerPixels(std::uint32_t seed, int keyedEvery)
{
    std::vector<std::uint8_t> bytes(std::size_t{LcdDisplayWidth} * LcdDisplayHeight * LcdBytesPerPixel);
    std::uint32_t state = seed;
    for (std::size_t pixel = 0; pixel < bytes.size() / 3; ++pixel) {
        state = state * 1664525u + 1013904223u;
        // Black, the key, in every keyedEvery-th pixel: gauges cover part of a dynamic layer.
        const std::uint32_t colour = keyedEvery && pixel % keyedEvery != 0 ? 0 : (state >> 8) | 0x010101;
        bytes[3 * pixel] = colour & 0xFF;
        bytes[3 * pixel + 1] = (colour >> 8) & 0xFF;
        bytes[3 * pixel + 2] = (colour >> 16) & 0xFF;
    }
    return bytes;
}

void BM_LcdComposite(benchmark::State& state)
{
    FakeRigHost host;
    simulatorClose();
    if (!simulatorInit(host.host())) {
        state.SkipWithError("the plug-in refused the host");
        return;
    }
    std::vector<std::uint8_t> background = layerPixels(1, 0);
    std::vector<std::uint8_t> front = layerPixels(2, 3);
    std::vector<std::uint8_t> back = layerPixels(3, 4);
    lcd_reset_state();
    lcd_layer_setup(0, background.data(), 24, 0, 0, LcdDisplayWidth, LcdDisplayHeight);
    lcd_layer_setup(2, front.data(), 24, 0, 0, LcdDisplayWidth, LcdDisplayHeight);
    lcd_layer_setup(3, back.data(), 24, 0, 0, LcdDisplayWidth, LcdDisplayHeight);
    lcd_layer_set_key(2, 0, 0x000000, 0xFFFFFF);
    lcd_layer_set_key(3, 0, 0x000000, 0xFFFFFF);
    for (auto _ : state) {
        lcd_composite();
        benchmark::DoNotOptimize(host.frame());
        benchmark::ClobberMemory();
    }
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                             benchmark::Counter::kIsRate);
    lcd_reset_state();
    simulatorClose();
}
BENCHMARK(BM_LcdComposite)->Unit(benchmark::kMicrosecond);

} // namespace
