// Opening a large setup file (validation, the default content pass and initialisation),
// saving it again (the write, its read-back and the move over the target) and making a new
// setup with its default content.
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"
#include "storage_session.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr std::int32_t Pages = 100;
constexpr std::int32_t GaugesPerPage = 50;
constexpr std::int32_t Channels = 2000;

// Adds one item of the type and returns it. The new item is the last of its type under the parent,
// hence the index count - 1: with three already there, it is item 3.
OB5_Item append(OB5_Item parent, std::uint16_t typeId)
{
    OB5_appendItems(parent, typeId, 1);
    return OB5_getItem(parent, typeId, OB5_getItemCount(parent, typeId) - 1);
}

// 100 pages of 50 gauges, each showing a channel; 2 000 channels, each with a scalar sensor.
std::filesystem::path generatedSetupFile()
{
    Obsidia5::Session session;
    const OB5_Item setup = append(OB5_getRoot(session.handle()), 23);
    const std::uint16_t displayType = 1;
    const std::int32_t compatibility = 1;
    OB5_setValue(setup, VID_DISPLAY_TYPE, &displayType, sizeof displayType);
    OB5_setValue(setup, VID_COMPATIBILITY_VERSION, &compatibility, sizeof compatibility);
    // Both kinds are appended in bulk first, so the loop can pair channel c with sensor c by index
    // alone.
    OB5_appendItems(setup, TID_OUTPUT, Channels);
    OB5_appendItems(setup, TID_SCALAR, Channels);
    for (std::int32_t c = 0; c < Channels; ++c) {
        const OB5_Item channel = OB5_getItem(setup, TID_OUTPUT, c);
        const OB5_Item sensor = OB5_getItem(setup, TID_SCALAR, c);
        const std::string name = "Channel " + std::to_string(c);
        OB5_setUtf8(channel, VID_NAME, name.c_str());
        OB5_setUtf8(sensor, VID_NAME, ("Sensor " + std::to_string(c)).c_str());
        // The reference identifies its sensor by VID_NAME, and the sensor has been given its name
        // just before. The number in each name keeps the sensors apart.
        OB5_createReference(channel, 65, VID_NAME, sensor);
    }
    for (std::int32_t p = 0; p < Pages; ++p) {
        const OB5_Item page = append(setup, TID_SCREEN_PAGES);
        // The stored size comes from the variable's type, so the cast to 16 bits also fixes the
        // width of the value written.
        const auto number = static_cast<std::uint16_t>(p);
        OB5_setValue(page, VID_IDNUM, &number, sizeof number);
        for (std::int32_t g = 0; g < GaugesPerPage; ++g) {
            const OB5_Item gauge = append(page, TID_GAUGE);
            OB5_setUtf8(gauge, VID_NAME, "Gauge");
            // Gauges take the channels in turn across pages: page 1 starts at channel 50, and page
            // 40 wraps to 40 * 50 % 2000 = 0. The 5000 gauges thus give channels 0 to 999 three
            // references each and the others two.
            OB5_createReference(gauge, 1, VID_NAME, OB5_getItem(setup, TID_OUTPUT, (p * GaugesPerPage + g) % Channels));
        }
    }
    // The process id keeps two bench processes apart. Within one process the path is the same for
    // each call, so callers remove the file when they finish.
    const auto path = std::filesystem::temp_directory_path() /
                      ("bench-open-" + std::to_string(::getpid()) + ".px76.ksm");
    session.saveToFile(path.wstring());
    return path;
}

void OpenLargeSetup(benchmark::State& state)
{
    const std::filesystem::path path = generatedSetupFile();
    const kelm::String file(path.wstring());
    for (auto _ : state) {
        // The pointer is local to the pass, so letting go of the model falls inside the timed part
        // along with the open.
        auto model = openSetupModel(file);
        benchmark::DoNotOptimize(model.get());
    }
    std::filesystem::remove(path);
}
BENCHMARK(OpenLargeSetup)->Unit(benchmark::kMillisecond);

void SaveAsLargeSetup(benchmark::State& state)
{
    const std::filesystem::path path = generatedSetupFile();
    auto model = openSetupModel(kelm::String(path.wstring()));
    // The copy gets its own name beside the source, so the opened file is not the one being
    // replaced. Later passes save to the same target, which then already exists.
    const std::filesystem::path target = path.parent_path() / ("saved-" + path.filename().string());
    const kelm::String file(target.wstring());
    for (auto _ : state)
        benchmark::DoNotOptimize(model->saveAs(file));
    std::filesystem::remove(target);
    std::filesystem::remove(path);
}
BENCHMARK(SaveAsLargeSetup)->Unit(benchmark::kMillisecond);

void NewSetup(benchmark::State& state)
{
    for (auto _ : state) {
        // As in OpenLargeSetup, the pointer is released at the end of each pass and that release
        // is timed too.
        auto model = newSetupModel(1);
        benchmark::DoNotOptimize(model.get());
    }
}
BENCHMARK(NewSetup)->Unit(benchmark::kMillisecond);

} // namespace
