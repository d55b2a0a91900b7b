// Writing the display setup binary of a large stored setup (2 000 channels in chains, 40 pages
// of 60 gauges with 3 channels each, 100 keypad events, two 256 KiB font tables), beside a
// plain copy of as many bytes: the ratio is what the writing costs over moving the bytes.
#include "bench_largesetup.h"

#include "export/setup_binarywriter.h"

#include "storage_session.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

std::size_t imageSizeOf(const Obsidia5::Session& session)
{
    SetupBinaryWriter writer(session, nullptr);
    writer.build();
    return writer.image().size();
}

// The mean time of a memcpy of this many bytes, over enough copies to be measurable.
double copyMilliseconds(std::size_t size)
{
    const std::vector<char> from(size, 1);
    std::vector<char> to(size);
    constexpr int Copies = 200;
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < Copies; ++i) {
        std::memcpy(to.data(), from.data(), size);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - started;
    return spent.count() / Copies;
}

void WriteSetupBinaryLarge(benchmark::State& state)
{
    Obsidia5::Session session;
    bench::fillLargeStore(OB5_getRoot(session.handle()));
    const auto path = std::filesystem::temp_directory_path() / ("bench-setupbinary-" + std::to_string(::getpid()) + ".bin");
    const kelm::String file(path.wstring());
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(writeSetupBinary(file, session));
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - started;
    const std::size_t size = std::filesystem::file_size(path);
    std::filesystem::remove(path);
    // The same run copies as many bytes, so the ratio compares like with like.
    const double writeMs = spent.count() / static_cast<double>(state.iterations());
    const double copyMs = copyMilliseconds(size);
    state.counters["bytes"] = static_cast<double>(size);
    state.counters["memcpy_ms"] = copyMs;
    state.counters["write_over_memcpy"] = copyMs > 0 ? writeMs / copyMs : 0;
}
BENCHMARK(WriteSetupBinaryLarge)->Unit(benchmark::kMillisecond);

void MemcpyOfSetupBinarySize(benchmark::State& state)
{
    Obsidia5::Session session;
    bench::fillLargeStore(OB5_getRoot(session.handle()));
    const std::size_t size = imageSizeOf(session);
    const std::vector<char> from(size, 1);
    std::vector<char> to(size);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), size);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(MemcpyOfSetupBinarySize)->Unit(benchmark::kMillisecond);

} // namespace
