// The whole setup export of a large saved setup (2 000 channels in chains, 40 pages of 60
// gauges, vector fonts on the display, no bitmaps): open, clean-ups, checks, font tables,
// graphics and the binary, beside a plain copy of as many bytes as the binary holds. Goal:
// under 20 ms on one core in a release build. Without a goal: the same setup with 50 PNG
// bitmaps of 320 x 240, re-encoded and converted to RGB565, and with bitmap fonts.
#include "bench_largesetup.h"

#include "export/setup_exportpipeline.h"

#include "storage_ids.h"
#include "storage_session.h"

#include "cache/kelm_pngfile.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

class NullSink final : public ExportMessageSink
{
public:
    void report(kelm::logging::Level, const kelm::String&) override {}
};

std::vector<std::uint8_t> pngOf(int width, int height, int seed)
{
    wxImage image(width, height);
    unsigned char* pixels = image.GetData();
    for (int i = 0; i < width * height * 3; ++i)
        pixels[i] = static_cast<unsigned char>((i * 7 + seed * 13) & 0xFF);
    wxMemoryOutputStream stream;
    image.SaveFile(stream, wxBITMAP_TYPE_PNG);
    std::vector<std::uint8_t> bytes(stream.GetSize());
    stream.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// The large setup saved to a file of this process.
std::filesystem::path savedSetup(int bitmaps)
{
    kelm::EnsureImageHandlers();
    Obsidia5::Session session;
    const OB5_Item root = OB5_getRoot(session.handle());
    bench::fillLargeStore(root);
    const OB5_Item setup = OB5_getItem(root, EQUIP_PX76, 0);
    for (int b = 0; b < bitmaps; ++b) {
        const std::vector<std::uint8_t> png = pngOf(320, 240, b);
        const OB5_Item bitmap = bench::appendStoreItem(setup, TID_BITMAP);
        const auto size = static_cast<std::uint32_t>(png.size());
        OB5_setValue(bitmap, VID_DATA, png.data(), png.size());
        OB5_setValue(bitmap, VID_DATA_SIZE, &size, sizeof size);
    }
    const auto path = std::filesystem::temp_directory_path() /
                      ("bench-export-" + std::to_string(::getpid()) + "-" + std::to_string(bitmaps) + ".ksm");
    session.saveToFile(path.wstring());
    return path;
}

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
    const std::filesystem::path path = savedSetup(bitmaps);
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
