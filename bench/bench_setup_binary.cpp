// Writing the display setup binary of a large stored setup (2 000 channels in chains, 40 pages
// of 60 gauges with 3 channels each, 100 keypad events, two 256 KiB font tables), beside a
// plain copy of as many bytes: the ratio is what the writing costs over moving the bytes.
#include "bench_largesetup.h"

#include "export/setup_binarywriter.h"

#include "storage_session.h"

#include <benchmark/benchmark.h>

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

void WriteSetupBinaryLarge(benchmark::State& state)
{
    Obsidia5::Session session;
    bench::fillLargeStore(OB5_getRoot(session.handle()));
    const auto path = std::filesystem::temp_directory_path() / ("bench-setupbinary-" + std::to_string(::getpid()) + ".bin");
    const kelm::String file(path.wstring());
    for (auto _ : state)
        benchmark::DoNotOptimize(writeSetupBinary(file, session));
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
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
