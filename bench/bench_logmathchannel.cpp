// A maths channel over a loaded log: a fixed-rate data channel of 1 000 000 samples and a
// channel of a 20-instruction expression over it, read through a cursor in blocks of 256
// samples. Direct evaluation (goal: at least 4 M samples/s), cached evaluation on its first
// read (at least 3.5 M samples/s) and once the cache holds everything (at least 50 M
// samples/s), and eight threads reading the direct channel at once (their total rate).
#include "bench_mathsupport.h"
#include "logdata/vlx_logdatacursor.h"
#include "logsources/vlx_mathchannel.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

constexpr std::int64_t Interval = 1000000;   // 1 ms
constexpr std::int64_t Samples = 1000000;
constexpr std::int64_t Block = 256;
// 20 instructions after folding, End included.
const wchar_t* const Expression = L"(('x' + 1) * ('x' - 2) + 'x' * 'x' / ('x' + 3) - sqrt('x') * 'x') * 2 - 1";

// The source and its maths channel, compiled; the program is let go at the end, as a
// source's close does.
struct LoadedLog
{
    explicit LoadedLog(bool cached)
    {
        source->addFixedRate(L"x", Interval, test::InMemoryLogDataSource::ramp(Samples));
        auto info = std::make_shared<vlx::LogChannelInfo>();
        info->name = L"M";
        info->script = Expression;
        if (cached)
            info->flags |= vlx::LogChannelInfo::CacheAlways;
        channel = kelm::makeRC<vlx::MathChannel>(info, source.get());
        channel->setMathInfo(bench::mathInfo());
        source->addChannel(channel);
        if (!channel->compile().ok || channel->info()->sampleCount != Samples)
            throw std::runtime_error("the benchmark's maths channel does not compile");
    }
    ~LoadedLog() { channel->clearInputs(); }

    kelm::RCPtr<test::InMemoryLogDataSource> source = kelm::makeRC<test::InMemoryLogDataSource>();
    kelm::RCPtr<vlx::MathChannel> channel;
};

// Every sample once, block by block; the last value read.
double readAll(const kelm::RCPtr<vlx::MathChannel>& channel)
{
    vlx::ChannelSampleCursor cursor(channel, Block);
    double last = 0.0;
    for (std::int64_t start = 0; start < Samples; start += Block) {
        if (!cursor.seek(start))
            throw std::runtime_error("the maths channel stopped early");
        last = cursor.currentValue();
    }
    return last;
}

void BM_LogMathChannelDirect(benchmark::State& state)
{
    const LoadedLog log(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(readAll(log.channel));
    state.SetItemsProcessed(state.iterations() * Samples);
}
BENCHMARK(BM_LogMathChannelDirect)->Unit(benchmark::kMillisecond);

void BM_LogMathChannelCachedFirstRead(benchmark::State& state)
{
    const LoadedLog log(true);
    for (auto _ : state) {
        // An empty cache for every read.
        state.PauseTiming();
        log.channel->resetEvaluation();
        state.ResumeTiming();
        benchmark::DoNotOptimize(readAll(log.channel));
    }
    state.SetItemsProcessed(state.iterations() * Samples);
}
BENCHMARK(BM_LogMathChannelCachedFirstRead)->Unit(benchmark::kMillisecond);

void BM_LogMathChannelCachedSecondRead(benchmark::State& state)
{
    const LoadedLog log(true);
    readAll(log.channel);
    for (auto _ : state)
        benchmark::DoNotOptimize(readAll(log.channel));
    state.SetItemsProcessed(state.iterations() * Samples);
}
BENCHMARK(BM_LogMathChannelCachedSecondRead)->Unit(benchmark::kMillisecond);

void BM_LogMathChannelDirectEightThreads(benchmark::State& state)
{
    constexpr int Threads = 8;
    const LoadedLog log(false);
    for (auto _ : state) {
        std::vector<std::thread> readers;
        for (int t = 0; t < Threads; ++t)
            readers.emplace_back([&log] { benchmark::DoNotOptimize(readAll(log.channel)); });
        for (auto& reader : readers)
            reader.join();
    }
    // The total over all threads.
    state.SetItemsProcessed(state.iterations() * Samples * Threads);
}
BENCHMARK(BM_LogMathChannelDirectEightThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
