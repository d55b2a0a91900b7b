// The locks and snapshots every sample read goes through, the limits walk and the limits
// cache. Goals: a shared lock and unlock under 50 ns uncontended; at least 10 million state
// acquisitions per second in total from 8 threads while one publishes; computeLimits at 30
// million samples per second or more.
#include "core/kelm_rwmutex.h"
#include "logdata/test_logdatafixture.h"
#include "logdata/vlx_logdatachannel.h"
#include "logdata/vlx_logdatasource.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

namespace {

void RwMutexSharedPair(benchmark::State& state)
{
    // Static, because each benchmark thread runs this function: all eight must share one mutex,
    // where a plain local would give each its own.
    static kelm::RwMutex mutex;
    for (auto _ : state) {
        mutex.lockShared();
        mutex.unlockShared();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RwMutexSharedPair);
// Measured by wall clock, so the item rate is the total of all eight threads.
BENCHMARK(RwMutexSharedPair)->Threads(8)->UseRealTime();

class Source : public test::QuietLogDataSource
{
};

void AcquireStateWhilePublishing(benchmark::State& state)
{
    // These statics are shared by the eight threads and outlive a single run; the writer's lambda
    // can use them without a capture.
    static kelm::RCPtr<Source> source = kelm::makeRC<Source>();
    static std::atomic<bool> stop{false};
    static std::thread writer;
    // Only thread 0 starts the writer. The benchmark threads wait for each other at the start of
    // the timed loop, so publishing is set up before any of them measures.
    if (state.thread_index() == 0) {
        // An earlier run leaves the flag true, and the new writer would then end at once.
        stop.store(false);
        writer = std::thread([] {
            while (!stop.load()) {
                // Copy and publish happen under one hold of the lock, which is released at the end
                // of each round.
                kelm::RwMutexGuard guard(source->rwMutex(), true);
                source->publishState(source->copyState());
            }
        });
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(source->acquireState());
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        // The flag comes before the join, which would otherwise wait forever. The static thread
        // must be joined before the next run assigns to it.
        stop.store(true);
        writer.join();
    }
}
BENCHMARK(AcquireStateWhilePublishing)->Threads(8)->UseRealTime();

void ComputeLimits(benchmark::State& state)
{
    std::vector<vlx::Sample> samples;
    samples.reserve(10'000'000);
    // The values climb from 0 to 249.75 in steps of 0.25 and start over every 1 000 samples.
    for (int i = 0; i < 10'000'000; ++i)
        samples.push_back(vlx::Sample::real(0.25 * (i % 1000)));
    for (auto _ : state) {
        state.PauseTiming();
        // A new channel for each iteration, so no limits from an earlier one are present; building
        // it is left out of the timing.
        auto channel = kelm::makeRC<test::MemoryChannel>(samples);
        state.ResumeTiming();
        channel->computeLimits();
    }
    // At 30 million samples per second an iteration takes about 333 ms.
    state.SetItemsProcessed(state.iterations() * 10'000'000);
}
BENCHMARK(ComputeLimits)->Unit(benchmark::kMillisecond);

void LoadLimitsCache(benchmark::State& state)
{
    std::string folder = (std::filesystem::temp_directory_path() / "bench-limits-XXXXXX").string();
    // mkdtemp writes the final name over the X characters, so the string must be modifiable.
    if (!mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // source gets its path.
    std::ofstream(folder + "/run.stf") << "log";
    test::ScopedSource<test::RecordingSource> source;
    source.path = kelm::String::FromUTF8(folder + "/run.stf");
    // A 1 000 000-sample channel's overview: buckets of 256.
    constexpr std::uint64_t buckets = 3907;
    {
        auto channel = kelm::makeRC<test::MemoryChannel>(test::reals({1}), &source);
        channel->setLimits(0, 1, 0.5, 0.1, 2, true);
        auto peak = std::make_unique<vlx::PeakData>();
        // 3 906 buckets of 256 cover 999 936 samples and the last one takes the other 64. The
        // channel itself holds a single sample; only the overview has the large size.
        peak->bucketWidth = 256;
        peak->entries.create(buckets);
        for (std::uint64_t i = 0; i < buckets; ++i)
            peak->entries.write(i, vlx::PeakEntry{0.0f, 1.0f});
        channel->setPeakData(peak);
        // Saved last, when the channel has both its limits and its overview.
        channel->saveLimitsCache();
    }
    for (auto _ : state) {
        // A channel without limits on the same source, so each iteration has to fetch them from
        // the cache. Its construction is timed too.
        auto fresh = kelm::makeRC<test::MemoryChannel>(test::reals({1}), &source);
        benchmark::DoNotOptimize(fresh->loadLimitsCache());
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(LoadLimitsCache)->Unit(benchmark::kMicrosecond);

} // namespace
