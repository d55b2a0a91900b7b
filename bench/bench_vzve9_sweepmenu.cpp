// The display plug-in's anti-aliased gauges, one dynamic pass per iteration: the full-screen
// sweep rev-counter at values stepping across its whole scale, and the menu carousel of 12
// items with a next key every 200 simulated milliseconds, so the passes include slides.
#include "channels/vzve9_channelclock.h"
#include "lcd/vzve9_lcdlayers.h"
#include "system/vzve9_menugauge.h"
#include "system/vzve9_sweeptacho.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace vzve9;

// Layer 0 and the back buffer on 800 x 480 buffers of the benchmark's own.
class Layers
{
public:
    Layers() : m_static(Bytes, 0x20), m_back(Bytes, 0)
    {
        lcd_reset_state();
        lcd_layer_setup(0, m_static.data(), 24, 0, 0, 800, 480);
        lcd_layer_setup(2, m_back.data(), 24, 0, 0, 800, 480);
    }
    ~Layers() { lcd_reset_state(); }
    Layers(const Layers&) = delete;
    Layers& operator=(const Layers&) = delete;

private:
    static constexpr std::size_t Bytes = std::size_t{800} * 480 * 3;
    std::vector<std::uint8_t> m_static;
    std::vector<std::uint8_t> m_back;
};

void record(Gauge& gauge, std::uint16_t id, double value)
{
    gauge.setRecord(id, &value);
}

void record16(Gauge& gauge, std::uint16_t id, std::uint16_t value)
{
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    gauge.setRecord(id, bytes);
}

void BM_SweepTacho(benchmark::State& state)
{
    Layers layers;
    std::uint32_t now = 0;
    setChannelClock(&now);
    AggBarTacho tacho(1, AggBarTacho::TypeCode);
    record(tacho, 1005, -1000);
    record(tacho, 1006, 15000);
    record(tacho, 1045, 13000);
    record16(tacho, 1034, 0x07E0);
    record16(tacho, 1061, 0xF800);
    lcd_select_layer(0);
    tacho.drawStatic();
    lcd_select_layer(2);
    double value = -1000;
    for (auto _ : state) {
        value = value >= 15000 ? -1000 : value + 137;
        tacho.setValue(value, now, 1);
        tacho.drawDynamic();
        now += 20;
    }
    setChannelClock(nullptr);
}
BENCHMARK(BM_SweepTacho);

void BM_MenuCarousel(benchmark::State& state)
{
    Layers layers;
    AggMenuGauge menu(1, AggMenuGauge::TypeCode);
    const auto n = static_cast<int>(state.range(0));
    record16(menu, 1041, static_cast<std::uint16_t>(n));
    for (int i = 0; i < n; ++i) {
        const std::string text = "Item " + std::to_string(i);
        menu.setRecord(1007, text.c_str());
    }
    lcd_select_layer(0);
    menu.drawStatic();
    lcd_select_layer(2);
    std::uint32_t now = 1;
    menu.tick(now);
    menu.drawDynamic();
    int pass = 0;
    for (auto _ : state) {
        now += 20;
        menu.tick(now);
        if (++pass % 10 == 0)
            menu.setValue(1, now, 22);
        menu.drawDynamic();
    }
}
BENCHMARK(BM_MenuCarousel)->Arg(12);

}   // namespace
