// The setup conversion over the large store (5 000 channels, 100 pages of 50 gauges) with 100
// images of 256 x 256: to a type of the same size (goal under 1 s) and to 480 x 272 with
// rescaling (goal under 2 s), each beside copying the two stores alone. The GUI thread's share
// of a run: the task's start, which makes the store copies (goal under 50 ms), and the open of
// the converted file by the continuation (goal: the setup-open benchmark's time).
#include "bench_exportsetup.h"
#include "bench_largesetup.h"

#include "conversion/setup_setupconversion.h"
#include "conversion/setup_setupconversiontask.h"
#include "graphics/setup_graphic.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"
#include "storage_session.h"

#include <benchmark/benchmark.h>

#include <obsidia5/obsidia5.h>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

constexpr std::uint16_t SourceType = 1;   // 640 x 480, the display of fillLargeStore's setup item
constexpr std::uint16_t SameSizeType = 5; // 640 x 480
constexpr std::uint16_t SmallType = 3;    // 480 x 272

std::filesystem::path benchFolder()
{
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("bench-conversion-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

// The large store with its images, saved once as the source file.
const ConversionSource& largeSource()
{
    static const ConversionSource source = [] {
        ensureImageHandlers();
        ConversionSource made;
        const OB5_Item root = OB5_getRoot(made.session.handle());
        bench::LargeStoreSizes sizes;
        sizes.channels = 5000;
        sizes.pages = 100;
        sizes.gaugesPerPage = 50;
        bench::fillLargeStore(root, sizes);
        const OB5_Item setup = OB5_getItem(root, EQUIP_PX76, 0);
        for (int b = 0; b < 100; ++b) {
            const std::vector<std::uint8_t> png = bench::pngOf(256, 256, b);
            const OB5_Item bitmap = bench::appendStoreItem(setup, TID_BITMAP);
            const auto size = static_cast<std::uint32_t>(png.size());
            OB5_setValue(bitmap, VID_DATA, png.data(), png.size());
            OB5_setValue(bitmap, VID_DATA_SIZE, &size, sizeof size);
            OB5_setUtf8(bitmap, VID_FILE_NAME, ("image" + std::to_string(b) + ".png").c_str());
        }
        made.setupTypeId = EQUIP_PX76;
        made.display.setDisplayType(SourceType);
        made.filePath = kelm::String((benchFolder() / "Large.px76.ksm").string());
        made.session.saveToFile(made.filePath.ToStdWstring());
        return made;
    }();
    return source;
}

ConversionSource copyOf(const ConversionSource& source)
{
    ConversionSource copy;
    OB5_copyItem(OB5_getRoot(source.session.handle()), OB5_getRoot(copy.session.handle()));
    copy.setupTypeId = source.setupTypeId;
    copy.display = source.display;
    copy.filePath = source.filePath;
    return copy;
}

void convertLarge(benchmark::State& state, std::uint16_t targetType, bool rescale)
{
    const ConversionSource& source = largeSource();
    for (auto _ : state) {
        SetupConversion conversion(copyOf(source), makeConversionTarget(targetType), {}, rescale);
        const std::optional<kelm::String> path = conversion.convert();
        state.PauseTiming();
        if (path)
            std::filesystem::remove(std::filesystem::path(path->ToStdWstring()));
        state.ResumeTiming();
    }
}

void ConvertLargeSetupSameSize(benchmark::State& state)
{
    convertLarge(state, SameSizeType, true);
}
BENCHMARK(ConvertLargeSetupSameSize)->Unit(benchmark::kMillisecond);

void ConvertLargeSetupRescaledTo480x272(benchmark::State& state)
{
    convertLarge(state, SmallType, true);
}
BENCHMARK(ConvertLargeSetupRescaledTo480x272)->Unit(benchmark::kMillisecond);

// What the conversion costs beyond its two stores.
void CopyConversionStoresAlone(benchmark::State& state)
{
    const ConversionSource& source = largeSource();
    const ConversionTarget target = makeConversionTarget(SmallType);
    for (auto _ : state) {
        Obsidia5::Session sourceCopy;
        Obsidia5::Session targetCopy;
        OB5_copyItem(OB5_getRoot(source.session.handle()), OB5_getRoot(sourceCopy.handle()));
        OB5_copyItem(OB5_getRoot(target.session.handle()), OB5_getRoot(targetCopy.handle()));
        benchmark::DoNotOptimize(targetCopy.handle());
    }
}
BENCHMARK(CopyConversionStoresAlone)->Unit(benchmark::kMillisecond);

// The task's start on the GUI thread: the two stores, the work handed on and not run.
void StartConversionTask(benchmark::State& state)
{
    const std::shared_ptr<SetupModel> model = openSetupModel(largeSource().filePath);
    for (auto _ : state) {
        const auto task = SetupConversionTask::create(model, SmallType, true);
        task->start([](SetupConversionTask::Work, SetupConversionTask::Continuation) {});
        benchmark::DoNotOptimize(task.get());
    }
}
BENCHMARK(StartConversionTask)->Unit(benchmark::kMillisecond);

// The continuation's open of a converted file.
void OpenConvertedSetup(benchmark::State& state)
{
    SetupConversion conversion(copyOf(largeSource()), makeConversionTarget(SmallType), {}, true);
    const std::optional<kelm::String> path = conversion.convert();
    for (auto _ : state)
        benchmark::DoNotOptimize(openSetupModel(*path));
    std::filesystem::remove(std::filesystem::path(path->ToStdWstring()));
}
BENCHMARK(OpenConvertedSetup)->Unit(benchmark::kMillisecond);

} // namespace
