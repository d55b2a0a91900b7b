// The whole setup export of a large saved setup (2 000 channels in chains, 40 pages of 60
// gauges, vector fonts on the display, no bitmaps): open, clean-ups, checks, font tables,
// graphics and the binary, beside a plain copy of as many bytes as the binary holds. Goal:
// under 20 ms on one core in a release build. Without a goal: the same setup with 50 PNG
// bitmaps of 320 x 240, re-encoded and converted to RGB565, and with bitmap fonts.
#include "bench_exportsetup.h"

#include "export/setup_exportpipeline.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class NullSink final : public ExportMessageSink
{
public:
    void report(kelm::logging::Level, const kelm::String&) override {}
};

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

void runExport(benchmark::State& state, int bitmaps, bool reencode, bool vectorFonts)
{
    const std::filesystem::path path = bench::savedExportSetup(bitmaps);
    NullSink sink;
    Display::ExportSetupParams params;
    params.path = kelm::String(path.wstring());
    params.fontTableVariant = vectorFonts;
    params.reencodeGraphics = reencode;
    params.progress = &sink;
    std::uint64_t binarySize = 0;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const auto [error, info] = Display::exportSetup(params);
        if (!error.succeeded()) {
            state.SkipWithError(error.text().toUtf8().c_str());
            break;
        }
        binarySize = info.binarySize;
        std::filesystem::remove(info.binaryPath.toStdWString());
    }
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - started;
    std::filesystem::remove(path);
    const double exportMs = spent.count() / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    const double copyMs = copyMilliseconds(static_cast<std::size_t>(binarySize));
    state.counters["bytes"] = static_cast<double>(binarySize);
    state.counters["memcpy_ms"] = copyMs;
    state.counters["export_over_memcpy"] = copyMs > 0 ? exportMs / copyMs : 0;
}

void ExportLargeSetup(benchmark::State& state)
{
    runExport(state, 0, true, true);
}
BENCHMARK(ExportLargeSetup)->Unit(benchmark::kMillisecond);

void ExportLargeSetupWithBitmaps(benchmark::State& state)
{
    runExport(state, 50, state.range(0) != 0, true);
}
BENCHMARK(ExportLargeSetupWithBitmaps)->Arg(1)->Arg(0)->ArgName("reencode")->Unit(benchmark::kMillisecond);

void ExportLargeSetupBitmapFonts(benchmark::State& state)
{
    runExport(state, 0, true, false);
}
BENCHMARK(ExportLargeSetupBitmapFonts)->Unit(benchmark::kMillisecond);

} // namespace
