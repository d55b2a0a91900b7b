// Reading logged samples: raw 2-byte elements decoded by a default sensor (goal: at least 100
// million samples per second in a release build) and by a masked little-endian signed sensor
// with a linear conversion; a cursor walking a fixed-rate channel in 256-sample blocks (goal:
// at least 50 million samples per second) and linear values at random times; the sample
// cache's file form writing and reading back 64 MiB of 9-byte samples (goal: at least 500 MB/s
// each way, from the page cache).
#include "logdata/vlx_logdatacursor.h"
#include "logdata/vlx_logsensorinfo.h"
#include "logdata/vlx_samplecachestore.h"

#include "support/inmemorylogdatasource.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

// At this count the goal of 100 million samples per second means 100 ms for each iteration.
constexpr std::uint64_t DecodeCount = 10'000'000;

// Builds the input once, before timing starts. The raw size has to agree with elementSize times
// elementCount, here 20,000,000 bytes, and values gets one slot per element so that the decoded
// results have their room from the start.
vlx::SampleBlock twoByteBlock()
{
    vlx::SampleBlock block;
    block.format.storageCode = 2;
    block.elementSize = 2;
    block.elementCount = DecodeCount;
    block.raw.resize(2 * DecodeCount);
    // The fixed seed gives the same bytes on each run, so timings of different builds compare the
    // same input.
    std::mt19937 random(7);
    for (std::uint8_t& byte : block.raw)
        byte = static_cast<std::uint8_t>(random());
    block.values.resize(DecodeCount);
    return block;
}

// Argument 0 keeps the sensor as constructed; argument 1 adds the sign, byte order, mask and
// conversion. Both decode the same block over and over, so neither its allocation nor its random
// filling is measured.
void DecodeSamples(benchmark::State& state)
{
    vlx::LogSensorInfo sensor;
    if (state.range(0) != 0) {
        sensor.flags |= vlx::LogSensorInfo::Signed | vlx::LogSensorInfo::ByteOrderGiven | vlx::LogSensorInfo::LittleEndian;
        sensor.bitMask = 0x0FFF;
        sensor.conversion = kelmcom::RationalFunction::linear(kelm::NumberValue::fromDouble(0.25),
                                                              kelm::NumberValue::fromDouble(-40.0));
    }
    vlx::SampleBlock block = twoByteBlock();
    for (auto _ : state) {
        sensor.decodeSamples(block);
        // Handing out the pointer and then clobbering memory makes the decoded values count as
        // observed; without the pair the compiler could drop stores that nothing reads.
        benchmark::DoNotOptimize(block.values.data());
        benchmark::ClobberMemory();
    }
    state.counters["samples_per_second"] =
        benchmark::Counter(static_cast<double>(DecodeCount) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(DecodeSamples)->ArgName("masked")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

constexpr std::int64_t WalkCount = 10'000'000;

kelm::RCPtr<test::InMemoryChannel> fixedChannel(test::InMemoryLogDataSource& source)
{
    return source.addFixedRate(L"walk", 1'000'000, test::InMemoryLogDataSource::ramp(WalkCount));
}

// The cursor is made inside the timed loop, so each iteration starts with a fresh one and pays for
// its setup. At 256 samples a block, 10,000,000 samples span 39,063 blocks, the last one holding
// 128.
void CursorWalk(benchmark::State& state)
{
    test::ScopedSource<test::InMemoryLogDataSource> source;
    const auto channel = fixedChannel(source);
    for (auto _ : state) {
        vlx::ChannelSampleCursor cursor(channel, 256);
        double sum = 0.0;
        for (bool more = cursor.seek(0); more; more = cursor.advance(1))
            sum += cursor.currentValue();
        benchmark::DoNotOptimize(sum);
    }
    state.counters["samples_per_second"] = benchmark::Counter(
        static_cast<double>(WalkCount) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(CursorWalk)->Unit(benchmark::kMillisecond);

// Unlike the walk, one cursor serves all iterations and keeps its state from call to call. The
// times are drawn beforehand, so the random generator's cost stays out of the result.
void CursorLinearValueAt(benchmark::State& state)
{
    test::ScopedSource<test::InMemoryLogDataSource> source;
    const auto channel = fixedChannel(source);
    vlx::ChannelSampleCursor cursor(channel, 256);
    cursor.setInterpolation(1);
    std::mt19937_64 random(11);
    // Both bounds are inclusive and the upper one is the last sample's time, 9,999,999 periods of
    // 1,000,000, so no request falls outside the channel. That product needs 64 bits.
    std::uniform_int_distribution<std::int64_t> times(0, (WalkCount - 1) * 1'000'000);
    std::vector<std::int64_t> at(1'000'000);
    for (std::int64_t& time : at)
        time = times(random);
    for (auto _ : state) {
        double sum = 0.0;
        for (const std::int64_t time : at)
            sum += cursor.valueAt(time).toDouble();
        benchmark::DoNotOptimize(sum);
    }
    // The inverted rate is seconds per call: one iteration of 1,000,000 calls taking 50 ms gives
    // 5e-8 s, which is 50 ns.
    state.counters["ns_per_call"] = benchmark::Counter(
        static_cast<double>(at.size()) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(CursorLinearValueAt)->Unit(benchmark::kMillisecond);

void SampleCacheFile(benchmark::State& state)
{
    // The process id keeps benchmarks running at the same time from sharing, and removing, each
    // other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bench-samplecache-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    vlx::setTempFileNamer([folder](const kelm::String& stem) {
        return kelm::String::fromUtf8((folder / (stem.toUtf8() + ".tmp")).string());
    });
    // The division rounds down: with 9-byte samples it gives 7,456,540 of them, written as 113
    // full chunks and a last one of 50,972, which is why the writes take the minimum.
    constexpr std::uint64_t Count = 64ull * 1048576 / sizeof(vlx::Sample);
    constexpr std::uint64_t Chunk = 65536;
    const std::vector<vlx::Sample> samples(Chunk, vlx::Sample::real(1.5));
    std::vector<vlx::Sample> back(Chunk);
    const bool reading = state.range(0) != 0;
    {
        // The inner block ends the cache's life before its namer is taken away and its folder
        // removed.
        vlx::TypedSampleCache cache;
        cache.create(Count);
        // Filled before timing, so that the reading variant has data and the writing variant
        // overwrites a range already written.
        for (std::uint64_t at = 0; at < Count; at += Chunk)
            cache.write(at, samples.data(), std::min(Chunk, Count - at));
        for (auto _ : state) {
            for (std::uint64_t at = 0; at < Count; at += Chunk) {
                if (reading)
                    benchmark::DoNotOptimize(cache.read(at, back.data(), Chunk));
                else
                    cache.write(at, samples.data(), std::min(Chunk, Count - at));
            }
        }
    }
    vlx::setTempFileNamer({});
    std::filesystem::remove_all(folder);
    state.SetBytesProcessed(static_cast<std::int64_t>(Count * sizeof(vlx::Sample)) * state.iterations());
}
BENCHMARK(SampleCacheFile)->ArgName("read")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
