// The display plug-in's channels: opening channel sections of a large setup image in random
// order, which the section cache keeps from walking the image from its start, and one update
// pass over a setup's worth of scaling channels in chains, as every display frame runs it.
#include "vzve9_fakehost.h"
#include "vzve9_setupimage.h"

#include "channels/vzve9_gauge.h"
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

// Scalar channels with a few records each, so a section is not a bare type record.
setupimage::Section scalarSection(std::uint16_t index)
{
    setupimage::Section section = setupimage::channel(1);
    section.text(1039, "channel");
    section.real(1011, 0.5 + index % 7);
    section.real(1012, -1.0 * (index % 5));
    return section;
}

void BM_OpenChannelSection(benchmark::State& state)
{
    constexpr std::uint16_t Channels = 5000;
    setupimage::Image image;
    image.count(Outputs, Channels);
    for (std::uint16_t i = 0; i < Channels; ++i)
        image.section(scalarSection(i));
    PlacedImage placed(image);

    SetupFileReader reader;
    if (!reader.checkHeader() || reader.openOutputSection() != Channels) {
        state.SkipWithError("the image did not read");
        return;
    }
    std::uint32_t random = 12345;
    for (auto _ : state) {
        random = random * 1664525u + 1013904223u;
        const int index = static_cast<int>((random >> 8) % Channels);
        if (!reader.openChannelSection(index)) {
            state.SkipWithError("a channel section did not open");
            break;
        }
        benchmark::DoNotOptimize(reader.position());
    }
    state.counters["opens_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OpenChannelSection);

class SinkGauge final : public Gauge
{
public:
    void drawStatic() noexcept override {}
    void drawDynamic() noexcept override {}
    void setValue(double value, std::uint32_t, std::uint16_t) noexcept override { last = value; }
    int setRecord(std::uint16_t, const void*) noexcept override { return 0; }

    double last = 0.0;
};

// Stands in for the bus data source that would feed the first channel of each chain.
class Feed final : public Output
{
public:
    using Output::Output;
};

void BM_ChannelPass(benchmark::State& state)
{
    constexpr std::uint16_t Depth = 4;
    constexpr std::uint16_t Chains = 500;
    constexpr std::uint16_t Channels = Depth * Chains;
    setupimage::Image image;
    image.count(Outputs, Channels);
    for (std::uint16_t i = 0; i < Channels; ++i) {
        setupimage::Section section = scalarSection(i);
        // Every channel but the first of its chain takes the one before it.
        if (i % Depth != 0)
            section.reference(static_cast<std::uint16_t>(i - 1), 1);
        image.section(section);
    }
    PlacedImage placed(image);

    std::unique_ptr<OutputMgr> manager = OutputMgr::create();
    if (!manager) {
        state.SkipWithError("no channel manager");
        return;
    }
    std::vector<std::unique_ptr<SinkGauge>> gauges;
    std::vector<Output*> heads;
    std::vector<std::unique_ptr<Feed>> feeds;
    std::uint8_t buffer[256] = {};
    for (std::uint16_t chain = 0; chain < Chains; ++chain) {
        auto gauge = std::make_unique<SinkGauge>();
        Output* top = manager->getChannel(gauge.get(), buffer, static_cast<std::uint16_t>(chain * Depth + Depth - 1),
                                          3, 1);
        Output* head = manager->findChannel(static_cast<std::uint16_t>(chain * Depth));
        if (!top || !head) {
            state.SkipWithError("a chain did not load");
            return;
        }
        gauge->addInput(top, 1);
        auto feed = std::make_unique<Feed>("feed", 0xFFFF);
        head->addSource(feed.get(), 1);
        head->init();
        heads.push_back(head);
        feeds.push_back(std::move(feed));
        gauges.push_back(std::move(gauge));
    }
    if (manager->channelCount() != Channels) {
        state.SkipWithError("the channel list is not the image's");
        return;
    }

    std::uint32_t time = 0;
    for (auto _ : state) {
        ++time;
        const double value = static_cast<double>(time % 1000);
        for (Output* head : heads)
            head->setValue(value, time, 1);
        manager->channelPass(nullptr);
        benchmark::DoNotOptimize(gauges.front()->last);
    }
    // Every chain carried the last value through to its gauge.
    const Output* top = manager->findChannel(Depth - 1);
    if (top && top->time() != time)
        state.SkipWithError("the value did not reach the end of a chain");
    state.counters["channels_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * Channels, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChannelPass);

}   // namespace
