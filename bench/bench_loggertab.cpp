// The Logger page and the Unique Fonts dialog over big setups, without a window. Goals in a
// release build: the page's row collection and one refresh with its estimate on a setup of
// 2 000 loggable channels under 10 ms (what the user waits for after each edit); the Unique
// Fonts refresh over 100 pages of 50 gauges under 10 ms (it follows every edit of the setup);
// applying a log setup file of 2 000 entries under 50 ms and within 1.5x of 2 000 plain
// LoggerChannel::setRate calls (counter "apply_over_setrate"), so the name look-up is not
// quadratic.
#include "fonts/setuppanels_fontsinuse.h"
#include "logger/setuppanels_loggerrules.h"

#include "catalogue/setup_displaydefinition.h"
#include "catalogue/setup_displaytypes.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "fonts/setup_gaugefontvalues.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "model/kelm_setupundoscope.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Channels = 2000;
constexpr int Pages = 100;
constexpr int GaugesPerPage = 50;
constexpr int DistinctFonts = 20;

std::uint16_t loggingDisplayType()
{
    for (const DisplayTypeEntry& entry : displayTypeTable()) {
        DisplayDefinition definition;
        definition.setDisplayType(static_cast<std::uint16_t>(entry.id));
        if (definition.hasLogging)
            return static_cast<std::uint16_t>(entry.id);
    }
    return 0;
}

kelm::String numbered(const char* base, int number)
{
    return kelm::String::fromUtf8(std::string(base) + " " + std::to_string(number));
}

// 2 000 scalar outputs, each on an input of its own (the first 100 analogue inputs, which only
// up to a number can be logged, then plain sources), every tenth logged.
std::shared_ptr<SetupModel> loggingSetup()
{
    static const std::shared_ptr<SetupModel> setup = [] {
        const SetupCompanionFactories saved = setupCompanionFactories();
        installUnifiedChannelModelCompanion();
        std::shared_ptr<SetupModel> made = newSetupModel(loggingDisplayType());
        setupCompanionFactories() = saved;
        const kelm::SetupUndoScope scope(*made, kelm::String(L"fill"));
        for (int i = 0; i < Channels; ++i) {
            const bool analogue = i < 100;
            const kelm::RCPtr<SetupItemImpl> input = made->setupItem()->appendChild(analogue ? TID_A2D : TID_SOURCE);
            input->setString(VID_NAME, numbered("input", i));
            input->insertValueT(VID_IDNUM, static_cast<std::uint16_t>(analogue ? 100 + i : i));
            if (i % 10 == 0)
                input->insertValueT(VID_ABS_RATE, static_cast<std::uint8_t>(i % 10));
            const kelm::RCPtr<SetupItem> output(made->addChannel(6, numbered("channel", i)).get());
            output->setReference(1, VID_NAME, *input);
        }
        made->flushNodeEvents();
        return made;
    }();
    return setup;
}

// 100 screens of 50 gauges over 20 fonts; every page has a font of its own too.
std::shared_ptr<SetupModel> fontSetup()
{
    static const std::shared_ptr<SetupModel> setup = [] {
        std::shared_ptr<SetupModel> made = newSetupModel(loggingDisplayType());
        const kelm::SetupUndoScope scope(*made, kelm::String(L"fill"));
        for (int p = 0; p < Pages; ++p) {
            const kelm::RCPtr<SetupItemImpl> page = made->setupItem()->appendChild(TID_SCREEN_PAGES);
            page->insertValueT(VID_IDNUM, static_cast<std::uint16_t>(1 + p));
            toItem(kelm::GaugeFont(L"Page Face", static_cast<std::uint16_t>(10 + p % 3)), *page);
            for (int g = 0; g < GaugesPerPage; ++g) {
                const kelm::RCPtr<SetupItem> gauge = page->insertChild(TID_GAUGE, g);
                kelm::GaugeFont font(L"Gauge Face", static_cast<std::uint16_t>(8 + (p * GaugesPerPage + g) % DistinctFonts));
                toItem(font, *gauge);
            }
        }
        made->flushNodeEvents();
        return made;
    }();
    return setup;
}

void LoggerRowsAndRefresh(benchmark::State& state)
{
    const std::shared_ptr<SetupModel> setup = loggingSetup();
    std::size_t rows = 0;
    std::int64_t rate = 0;
    for (auto _ : state) {
        const std::vector<LoggerChannel> collected = setuppanels::collectLoggerRows(*setup);
        rows = collected.size();
        rate = setuppanels::estimateDataRate(*setup);
        setup->flushNodeEvents();
        benchmark::DoNotOptimize(setuppanels::runTimeText(rate));
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["bytes_per_second"] = static_cast<double>(rate);
}
BENCHMARK(LoggerRowsAndRefresh)->Unit(benchmark::kMillisecond);

void UniqueFontsRefresh(benchmark::State& state)
{
    const std::shared_ptr<SetupModel> setup = fontSetup();
    GaugeFontModel model;
    for (auto _ : state) {
        setuppanels::replaceFonts(model, setuppanels::distinctFonts(*setup->setupItem()));
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["fonts"] = static_cast<double>(model.rowCount());
}
BENCHMARK(UniqueFontsRefresh)->Unit(benchmark::kMillisecond);

void ApplyLogSetupFile(benchmark::State& state)
{
    const std::shared_ptr<SetupModel> setup = loggingSetup();
    const std::vector<LoggerChannel> rows = setuppanels::collectLoggerRows(*setup);
    // Every row named once, from the last to the first, so no look-up is lucky.
    std::vector<setuppanels::LogSetupEntry> entries;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        entries.push_back({row->fileName(), 6});
    double applyUs = 0;
    double setRateUs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            const kelm::SetupUndoScope scope(*setup, kelm::String(L"Merge log setup"));
            setuppanels::applyLogSetup(rows, entries);
        }
        const auto applied = std::chrono::steady_clock::now();
        {
            const kelm::SetupUndoScope scope(*setup, kelm::String(L"Set rates"));
            for (auto row = rows.rbegin(); row != rows.rend(); ++row)
                row->setRate(5);
        }
        const auto set = std::chrono::steady_clock::now();
        applyUs += std::chrono::duration<double, std::micro>(applied - start).count();
        setRateUs += std::chrono::duration<double, std::micro>(set - applied).count();
        setup->flushNodeEvents();
    }
    state.counters["entries"] = static_cast<double>(entries.size());
    state.counters["apply_over_setrate"] = setRateUs > 0 ? applyUs / setRateUs : 0;
}
BENCHMARK(ApplyLogSetupFile)->Unit(benchmark::kMillisecond);

} // namespace
