// How the channel model grows with the setup: opening a setup file with every companion at
// 1 000, 5 000, 10 000 and 20 000 channels (a fifth of them with a units member, a tenth
// text channels with a raw member), the channel model's own load over the same setups, and
// single channel adds on an open 5 000-channel setup, each its own undo step. Each prints its
// time per channel: flat from 1 000 to 20 000 means linear.
#include "catalogue/setup_displaytypes.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "graphics/setup_graphicmodels.h"
#include "leds/setup_ledsetup.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "channels/setup_unitpreferences.h"

#include "support/test_channelcompanionfixture.h"

#include "storage_ids.h"

#include "model/kelm_setupundoscope.h"
#include "units/kelm_units.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int SingleAdds = 5000;
constexpr int SetupForAdds = 5000;
constexpr std::uint16_t DisplayType = 9;

kelm::String numbered(const char* base, int number)
{
    return kelm::String::fromUtf8(std::string(base) + " " + std::to_string(number));
}

std::filesystem::path fileFor(int channels)
{
    const std::string extension = setupExtension(DisplayType).toUtf8();
    return std::filesystem::temp_directory_path()
           / ("bench-channels-" + std::to_string(::getpid()) + "-" + std::to_string(channels) + "." + extension);
}

// Removes the files the run wrote when it ends. It keeps their paths as made: naming them
// again at exit would ask the display catalogue for the extension after its table is gone.
struct RemoveFilesAtExit
{
    ~RemoveFilesAtExit()
    {
        for (const std::filesystem::path& path : paths) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    }
    std::vector<std::filesystem::path> paths;
} removeFilesAtExit;

// A setup of the given number of user channels, made through a live channel model in one
// step (as an import would make it) and saved once per size for the whole run.
const std::filesystem::path& setupFile(int channels)
{
    static std::map<int, std::filesystem::path> files;
    std::filesystem::path& file = files[channels];
    if (!file.empty())
        return file;
    const EveryCompanion companions;
    const std::shared_ptr<SetupModel> made = newSetupModel(DisplayType);
    made->unitPreferences()->setAutoApply(false);
    UnifiedChannelModel& model = *made->unifiedChannelModel();
    const kelm::units::UnitID bar(L"pressure:bar");
    const kelm::units::UnitID psi(L"pressure:psi");
    {
        kelm::SetupUndoScope scope(*made, kelm::String(L"fill"));
        int added = 0;
        for (int i = 0; i < channels / 20; ++i, added += 2) {
            const kelm::GuardedPtr<UnifiedChannel> source = model.addChannel(6, numbered("Source", i));
            const kelm::GuardedPtr<UnifiedChannel> text = model.addChannel(6, numbered("Text", i));
            model.setPrimarySource(text, kelm::GuardedPtr<Channel>(source));
            text->setSensorType(TID_BIT_STRING);
        }
        for (int i = 0; i < channels / 5; ++i, ++added) {
            const kelm::GuardedPtr<UnifiedChannel> oil = model.addChannel(6, numbered("Oil", i));
            oil->setUnits(bar);
            oil->setUnitsIfAllowed(psi);
        }
        for (int i = 0; added < channels; ++i, ++added)
            model.addChannel(6, numbered("Channel", i));
        scope.end();
    }
    file = fileFor(channels);
    removeFilesAtExit.paths.push_back(file);
    if (!made->saveAs(kelm::String(file.wstring())))
        file.clear();
    return file;
}

void OpenWithEveryCompanion(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const std::filesystem::path& file = setupFile(channels);
    if (file.empty()) {
        state.SkipWithError("the setup could not be saved");
        return;
    }
    const EveryCompanion companions;
    const kelm::String path(file.wstring());
    std::size_t rows = 0;
    for (auto _ : state) {
        std::shared_ptr<SetupModel> opened = openSetupModel(path);
        rows = opened->unifiedChannelModel()->rows().size();
        state.PauseTiming();
        opened.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
    // Seconds per channel; the console shows it scaled (u for microseconds).
    state.counters["per channel"] =
        benchmark::Counter(static_cast<double>(channels), benchmark::Counter::kIsIterationInvariantRate
                                                              | benchmark::Counter::kInvert);
}
BENCHMARK(OpenWithEveryCompanion)->Arg(1000)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The channel model's own share of the open: the model made and loaded over the opened setup.
void LoadChannelModelAlone(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const std::filesystem::path& file = setupFile(channels);
    if (file.empty()) {
        state.SkipWithError("the setup could not be saved");
        return;
    }
    const SetupCompanionFactories saved = setupCompanionFactories();
    setupCompanionFactories().channelModel = nullptr;
    const kelm::String path(file.wstring());
    std::size_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::shared_ptr<SetupModel> opened = openSetupModel(path);
        state.ResumeTiming();
        {
            UnifiedChannelModel model(*opened);
            model.load();
            rows = model.rows().size();
            state.PauseTiming();
        }
        opened.reset();
        state.ResumeTiming();
    }
    setupCompanionFactories() = saved;
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["per channel"] =
        benchmark::Counter(static_cast<double>(channels), benchmark::Counter::kIsIterationInvariantRate
                                                              | benchmark::Counter::kInvert);
}
BENCHMARK(LoadChannelModelAlone)->Arg(1000)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One channel added per iteration, each its own step, on the open 5 000-channel setup growing
// to 10 000; the first and last adds are timed apart so a growing cost shows.
void SingleAddsOnALargeSetup(benchmark::State& state)
{
    const std::filesystem::path& file = setupFile(SetupForAdds);
    if (file.empty()) {
        state.SkipWithError("the setup could not be saved");
        return;
    }
    const EveryCompanion companions;
    const std::shared_ptr<SetupModel> opened = openSetupModel(kelm::String(file.wstring()));
    UnifiedChannelModel& model = *opened->unifiedChannelModel();
    int number = 0;
    double first = 0.0;
    double last = 0.0;
    constexpr int Edge = 500;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(model.addChannel(6, numbered("Added", number)));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (number < Edge)
            first += took.count();
        else if (number >= SingleAdds - Edge)
            last += took.count();
        ++number;
    }
    state.counters["rows"] = static_cast<double>(model.rows().size());
    state.counters["first 500 per add"] = benchmark::Counter(first / Edge);
    state.counters["last 500 per add"] = benchmark::Counter(last / Edge);
    state.counters["per add"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate
                                                          | benchmark::Counter::kInvert);
}
BENCHMARK(SingleAddsOnALargeSetup)->Iterations(SingleAdds)->Unit(benchmark::kMillisecond);

} // namespace
