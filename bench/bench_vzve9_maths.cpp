// The display plug-in's computing channels: a long maths token list evaluated again after one
// of its inputs changed, as a busy setup's formula channel does on every pass, and one update
// pass over a setup's worth of average and differentiator channels.
#include "vzve9_fakehost.h"
#include "vzve9_setupimage.h"

#include "channels/vzve9_gauge.h"
#include "channels/vzve9_maths.h"
#include "channels/vzve9_output.h"
#include "host/vzve9_host.h"
#include "system/vzve9_outputmgr.h"
#include "system/vzve9_setupreader.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace vzve9;

constexpr std::uint16_t Outputs = 107;

class SinkGauge final : public Gauge
{
public:
    void drawStatic() noexcept override {}
    void drawDynamic() noexcept override {}
    void setValue(double value, std::uint32_t, std::uint16_t) noexcept override
    {
        last = value;
        ++deliveries;
    }
    int setRecord(std::uint16_t, const void*) noexcept override { return 0; }

    double last = 0.0;
    long deliveries = 0;
};

// Stands in for the channel that would feed an input.
class Feed final : public Output
{
public:
    using Output::Output;
};

// Token codes of the maths channel.
enum : std::uint16_t
{
    Input = 0,
    Plus = 1,
    Minus = 2,
    Times = 3,
    Divide = 4,
    Open = 5,
    Close = 6,
    Comma = 7,
    Max = 26,
    Sqrt = 21,
    Abs = 23,
};

struct Token
{
    bool constant;
    std::uint16_t code;
    double value;
};

// Eight terms of 25 tokens, one per input, joined by operators:
//   op ( ( in * c + sqrt ( abs ( c - c ) ) ) / max ( c , c ) )
// four groups deep at the innermost; the first operator is the unary minus.
std::vector<Token> mathTokens(int inputs)
{
    const std::uint16_t joins[] = {Minus, Plus, Times, Plus, Minus, Divide, Plus, Times};
    std::vector<Token> tokens;
    const auto op = [&](std::uint16_t code) { tokens.push_back({false, code, 0.0}); };
    const auto constant = [&](double value) { tokens.push_back({true, 0, value}); };
    for (int k = 0; k < inputs; ++k) {
        op(joins[k % 8]);
        op(Open);
        op(Open);
        op(Input);
        op(Times);
        constant(1.5 + k);
        op(Plus);
        op(Sqrt);
        op(Open);
        op(Abs);
        op(Open);
        constant(k * 3.0);
        op(Minus);
        constant(0.5);
        op(Close);
        op(Close);
        op(Close);
        op(Divide);
        op(Max);
        op(Open);
        constant(2.0);
        op(Comma);
        constant(k);
        op(Close);
        op(Close);
    }
    return tokens;
}

void BM_MathEvaluate(benchmark::State& state)
{
    constexpr int Inputs = 8;
    const std::vector<Token> tokens = mathTokens(Inputs);
    if (tokens.size() != 200) {
        state.SkipWithError("the token list is not 200 tokens");
        return;
    }
    MathOutput maths("maths", 0);
    std::vector<std::unique_ptr<Feed>> feeds;
    for (int k = 0; k < Inputs; ++k) {
        feeds.push_back(std::make_unique<Feed>("feed", 0xFFFF));
        maths.addSource(feeds.back().get(), static_cast<std::uint16_t>(k + 1));
    }
    const auto count = static_cast<std::uint16_t>(tokens.size());
    const std::uint8_t countBytes[2] = {static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8)};
    bool loaded = maths.setRecord(1041, countBytes);
    for (const Token& token : tokens) {
        if (token.constant) {
            loaded = maths.setRecord(1056, &token.value) && loaded;
        } else {
            const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(token.code),
                                           static_cast<std::uint8_t>(token.code >> 8)};
            loaded = maths.setRecord(1055, bytes) && loaded;
        }
    }
    maths.init();
    SinkGauge gauge;
    maths.addGauge(&gauge, 0, 1);
    for (int k = 0; k < Inputs; ++k)
        maths.setValue(1.0 + k, 1, static_cast<std::uint16_t>(k + 1));
    if (!loaded || !maths.tokenListValid() || !maths.calculate() || gauge.last == MathOutput::ErrorValue) {
        state.SkipWithError("the token list does not evaluate");
        return;
    }

    std::uint32_t n = 0;
    for (auto _ : state) {
        ++n;
        // Each input changes every eighth iteration, to a value it did not have before.
        const auto rid = static_cast<std::uint16_t>(n % Inputs + 1);
        maths.setValue(1.0 + (n % 97) * 0.5, n, rid);
        maths.calculate();
        benchmark::DoNotOptimize(gauge.last);
    }
    if (gauge.last == MathOutput::ErrorValue)
        state.SkipWithError("an evaluation failed");
    state.counters["evaluations_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MathEvaluate);

// A fake host with region 1 and the reader's process state fresh for one benchmark.
class PlacedImage
{
public:
    explicit PlacedImage(const setupimage::Image& image)
    {
        SetupFileReader::resetProcessState();
        registerHost(m_host.host());
        image.place(m_host);
    }
    ~PlacedImage()
    {
        registerHost(nullptr);
        SetupFileReader::resetProcessState();
    }
    PlacedImage(const PlacedImage&) = delete;
    PlacedImage& operator=(const PlacedImage&) = delete;

private:
    FakeRigHost m_host;
};

void BM_StatisticsPass(benchmark::State& state)
{
    // Averages and differentiators in turn, each fed from outside and shown by a gauge.
    constexpr std::uint16_t Channels = 500;
    constexpr std::uint16_t AverageCode = 6;
    constexpr std::uint16_t DifferentiatorCode = 30;
    setupimage::Image image;
    image.count(Outputs, Channels);
    for (std::uint16_t i = 0; i < Channels; ++i) {
        setupimage::Section section = setupimage::channel(i % 2 == 0 ? AverageCode : DifferentiatorCode);
        section.text(1039, "statistic");
        if (i % 2 != 0)
            section.real(1150, 0.1);   // a window of 100 ms
        image.section(section);
    }
    PlacedImage placed(image);

    std::unique_ptr<OutputMgr> manager = OutputMgr::create();
    if (!manager) {
        state.SkipWithError("no channel manager");
        return;
    }
    std::vector<std::unique_ptr<SinkGauge>> gauges;
    std::vector<std::unique_ptr<Feed>> feeds;
    std::vector<Output*> channels;
    std::uint8_t buffer[256] = {};
    for (std::uint16_t i = 0; i < Channels; ++i) {
        auto gauge = std::make_unique<SinkGauge>();
        Output* channel = manager->getChannel(gauge.get(), buffer, i, 3, 1);
        if (!channel) {
            state.SkipWithError("a channel did not load");
            return;
        }
        gauge->addInput(channel, 1);
        auto feed = std::make_unique<Feed>("feed", 0xFFFF);
        channel->addSource(feed.get(), 1);
        channel->init();
        channels.push_back(channel);
        feeds.push_back(std::move(feed));
        gauges.push_back(std::move(gauge));
    }
    if (manager->channelCount() != Channels) {
        state.SkipWithError("the channel list is not the image's");
        return;
    }

    // A new sample every 10 ms of display time, the differentiators' closest spacing; their
    // rings fill before the timing starts, so every channel publishes on every pass.
    std::uint32_t time = 0;
    const auto pass = [&] {
        time += 10;
        const double value = static_cast<double>(time % 1000) * 0.25;
        for (Output* channel : channels)
            channel->setValue(value, time, 1);
        manager->channelPass(nullptr);
    };
    for (int i = 0; i < 25; ++i)
        pass();
    for (const auto& gauge : gauges)
        gauge->deliveries = 0;
    for (auto _ : state) {
        pass();
        benchmark::DoNotOptimize(gauges.back()->last);
    }
    for (const auto& gauge : gauges) {
        if (gauge->deliveries < static_cast<long>(state.iterations())) {
            state.SkipWithError("a channel did not publish on every pass");
            break;
        }
    }
    state.counters["channels_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * Channels, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StatisticsPass);

}   // namespace
