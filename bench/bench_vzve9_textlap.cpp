// The display plug-in's error-message channel and lap timer, as the update pass runs them.
// BM_ErrorMessagePass/16: one pass of an error channel with 16 messages and 16 conditions, half
// of them active, feeding a text gauge; goal below 20 us on the release build and at most 4 times
// the idle pass (no condition active), which it measures beside itself and prints as a ratio.
// BM_ErrorMessagePass/0 is that idle pass. BM_LapTimerSamples: a simulated minute of speed samples
// and positions at 1 kHz around a track with a defined line; goal at least 1 000 000 samples a
// second, since the lap-time channel feeds the timer on every pass.
#include "base/vzve9_clocktime.h"
#include "channels/vzve9_channelclock.h"
#include "channels/vzve9_channelfactory.h"
#include "channels/vzve9_gauge.h"
#include "channels/vzve9_output.h"
#include "system/vzve9_laptimer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vzve9;

class TextSink final : public Gauge
{
public:
    TextSink() : Gauge(1, 0) {}
    void drawStatic() noexcept override {}
    void drawDynamic() noexcept override {}
    void setValue(double, std::uint32_t, std::uint16_t) noexcept override {}
    void setData(const void* data, std::uint32_t) noexcept override
    {
        std::strncpy(text, static_cast<const char*>(data), sizeof text - 1);
    }
    int setRecord(std::uint16_t, const void*) noexcept override { return 0; }
    char text[64] = {};
};

constexpr int Messages = 16;

struct ErrorPage
{
    explicit ErrorPage(bool active)
    {
        setChannelClock(&now);
        const std::uint16_t count = Messages;
        channel->setRecord(1041, &count);
        for (int k = 0; k < Messages; ++k) {
            const std::string message = "SENSOR " + std::to_string(k) + " AT @ UNITS";
            channel->setRecord(1007, message.c_str());
            channel->setRecord(1016, k % 2 ? "##0.0" : "###");
        }
        const double onTime = 200;
        channel->setRecord(12001, &onTime);
        channel->init();
        for (int k = 0; k < Messages; ++k) {
            channel->addSource(&sources[k], static_cast<std::uint16_t>(k + 1));
            channel->addSource(&sources[Messages + k], static_cast<std::uint16_t>(68 + k));
        }
        channel->addGauge(&sink, 0, 1);
        for (int k = 0; k < Messages; ++k) {
            channel->setValue(12.5 * k, 1, static_cast<std::uint16_t>(k + 1));
            channel->setValue(active && k % 2 == 0 ? 1.0 : 0.0, 1, static_cast<std::uint16_t>(68 + k));
        }
    }
    ~ErrorPage() { setChannelClock(nullptr); }

    void pass() noexcept
    {
        now += 17;
        channel->prepare();
        channel->calculate();
    }

    std::uint32_t now = 1000;
    std::unique_ptr<Output> channel = ChannelFactory(11, nullptr, 0);
    std::vector<Output> sources = std::vector<Output>(2 * Messages);
    TextSink sink;
};

// Seconds of one idle pass, measured here so that the active pass's ratio compares runs of
// the same machine state.
double idlePassSeconds()
{
    ErrorPage page(false);
    constexpr int Runs = 200000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Runs; ++i)
        page.pass();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / Runs;
}

void BM_ErrorMessagePass(benchmark::State& state)
{
    const bool active = state.range(0) != 0;
    ErrorPage page(active);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        page.pass();
        benchmark::DoNotOptimize(page.sink.text);
    }
    const double pass = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
                        / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    if (active) {
        const double idle = idlePassSeconds();
        state.counters["idle_pass_us"] = idle * 1e6;
        state.counters["ratio_to_idle_pass"] = pass / idle;
    }
}

void BM_LapTimerSamples(benchmark::State& state)
{
    constexpr std::uint32_t Samples = 60000;   // a minute at 1 kHz
    // A circle of about 300 m round a point on the line, at 30 m/s: a lap every 10 s.
    constexpr double Lat = 50.0, Lon = 7.0, Radius = 0.0004;
    std::uint32_t clock = 0;
    std::int64_t laps = 0;
    for (auto _ : state) {
        LapTimer timer(clock);
        timer.setPredictMode(3);
        timer.defineLine(Lon, Lat - Radius, 90);
        for (std::uint32_t i = 0; i < Samples; ++i) {
            clock = i;
            const double angle = 2.0 * 3.14159265358979 * static_cast<double>(i) / 10000.0;
            timer.speedSample(108.0, i);
            timer.gpsUpdate(Lon + Radius * std::sin(angle), Lat - Radius * std::cos(angle), 90, i);
        }
        laps += timer.laps();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * Samples);
    state.counters["laps_per_minute"] = static_cast<double>(laps) / static_cast<double>(state.iterations());
}

}   // namespace

BENCHMARK(BM_ErrorMessagePass)->Arg(16)->Arg(0);
BENCHMARK(BM_LapTimerSamples)->Unit(benchmark::kMillisecond);
