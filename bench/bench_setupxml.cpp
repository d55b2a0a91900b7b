// Export and import of the whole XML setup file of the large setup (2 000 channels in scalar ->
// maths -> alarm chains, 40 pages of 60 gauges of every kind the display makes, keypad events),
// opened from its file so that the pages' gauge models hold its gauges; and of a setup with
// 1 000 CAN receive signals on two ports (half of them multiplexed, each with a one-filter
// chain). Beside them the bare tokenizer over the same text: the ratios tell how much the
// file's own work costs over reading its markup. Goal: export plus import of the large setup
// under 200 ms, of its channels alone under 100 ms (release build, one core). Each import is
// timed up to the setup it returns; dropping that setup again is timed apart (teardown_ms), as
// the open benchmarks leave closing out.
#include "bench_largesetup.h"

#include "can/setup_cansetupsignal.h"
#include "catalogue/setup_displaydefinition.h"
#include "catalogue/setup_displaytypes.h"
#include "channels/setup_inputmodifierchain.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "gauges/setup_gaugegroup.h"
#include "gauges/setup_gaugekinds.h"
#include "gauges/setup_gaugemodel.h"
#include "graphics/setup_graphicmodels.h"
#include "leds/setup_ledsetup.h"
#include "model/setup_setupfactory.h"
#include "screens/setup_screen.h"
#include "screens/setup_screengraphics.h"
#include "screens/setup_screenpage.h"
#include "xmlsetup/setup_setupxmlfile.h"

#include "xml/kelm_markuptokenizer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace {

constexpr int Channels = 2000;
constexpr int CanSignals = 1000;
constexpr std::uint16_t LargeDisplayType = 9;

void installCompanions()
{
    static const bool installed = [] {
        installUnifiedChannelModelCompanion();
        installGraphicModelCompanions();
        installLedSetupCompanion();
        installScreenGraphicsCompanion();
        installScreenCompanion();
        return true;
    }();
    static_cast<void>(installed);
}

// The kinds the large setup's display makes as gauges and the file names, groups left out (an
// empty group is no gauge a page shows): the generator's gauges take them in equal shares.
std::vector<std::uint16_t> fileGaugeKinds()
{
    DisplayDefinition definition;
    definition.setDisplayType(LargeDisplayType);
    std::vector<std::uint16_t> kinds;
    for (const GaugeKindEntry& kind : gaugeKinds())
        if (kind.makesGauge && *kind.codeName != 0 && kind.code != GaugeGroup::TypeCode &&
            definition.supportedGaugeTypeSet.contains(kind.code))
            kinds.push_back(kind.code);
    return kinds;
}

// A store of these sizes saved once and opened as a setup model, as the designer opens a file.
std::shared_ptr<SetupModel> openedStore(const bench::LargeStoreSizes& sizes)
{
    installCompanions();
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("bench-setupxml-" + std::to_string(::getpid()) + "." + setupExtension(LargeDisplayType).toUtf8());
    {
        Obsidia5::Session session;
        bench::fillLargeStore(OB5_getRoot(session.handle()), sizes);
        session.saveToFile(path.wstring());
    }
    std::shared_ptr<SetupModel> opened = openSetupModel(kelm::String(path.wstring()));
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return opened;
}

// The large setup: its channels and its pages.
const std::shared_ptr<SetupModel>& source()
{
    static const std::shared_ptr<SetupModel> setup = [] {
        bench::LargeStoreSizes sizes;
        sizes.channels = Channels;
        sizes.gaugeKinds = fileGaugeKinds();
        return openedStore(sizes);
    }();
    return setup;
}

// The large setup's channels alone, without pages or keypad events.
const std::shared_ptr<SetupModel>& channelsSource()
{
    static const std::shared_ptr<SetupModel> setup = [] {
        bench::LargeStoreSizes sizes;
        sizes.channels = Channels;
        sizes.pages = 0;
        sizes.keypadEvents = 0;
        return openedStore(sizes);
    }();
    return setup;
}

// The gauges the opened setup's gauge models hold, groups' members included.
int gaugeCount(const GaugeGroup& group)
{
    int count = 0;
    for (const std::shared_ptr<Gauge>& gauge : group.children()) {
        ++count;
        if (const GaugeGroup* const inner = gauge->asGroup())
            count += gaugeCount(*inner);
    }
    return count;
}

void countPagesAndGauges(SetupModel& setup, int& pages, int& gauges)
{
    pages = 0;
    gauges = 0;
    const Screen* const screen = screenOf(setup);
    if (!screen)
        return;
    for (const std::uint16_t number : screen->pageNumbers())
        if (const std::shared_ptr<ScreenPage> page = screen->screenPage(number)) {
            ++pages;
            if (page->gaugeModel())
                gauges += gaugeCount(page->gaugeModel()->root());
        }
}

const std::string& exportedText()
{
    static const std::string text = [] {
        std::string out;
        setupxml::exportSetupXmlText(*source(), out);
        return out;
    }();
    return text;
}

// Two ports of 500 signals; on each, 50 messages of one multiplexor and nine multiplexed
// signals, the other half plain.
const std::shared_ptr<SetupModel>& canSource()
{
    installCompanions();
    static const std::shared_ptr<SetupModel> setup = [] {
        std::shared_ptr<SetupModel> made = newSetupModel(21);
        for (int n = 0; n < CanSignals; ++n) {
            const int port = n % 2;
            const int within = n / 2;
            CanSetupSignal signal = CanSetupSignal::createNamed(*made, CanSetupSignal(), port);
            signal.setName(kelm::String::fromUtf8("Signal " + std::to_string(n)));
            made->flushNodeEvents();
            if (within < 250) {
                signal.setCanId(static_cast<std::uint32_t>(0x100 + within / 5));
                signal.setStartBit(static_cast<std::uint16_t>(8 * (within % 5)));
                signal.setMultiplexMode(within % 5 == 0 ? 1 : 2, static_cast<std::uint32_t>(within % 5));
            } else {
                signal.setCanId(static_cast<std::uint32_t>(0x400 + within));
            }
            InputModifierChain(signal.channelItem(), 1).addNewChannel(InputModifierChain::FilterKind, nullptr);
        }
        made->flushNodeEvents();
        return made;
    }();
    return setup;
}

const std::string& canText()
{
    static const std::string text = [] {
        std::string out;
        setupxml::exportSetupXmlText(*canSource(), out);
        return out;
    }();
    return text;
}

// A handler that keeps nothing: the tokenizer's own cost.
struct NoHandler
{
    template <class... Args>
    void pseudoAttribute(Args&&...) {}
    template <class... Args>
    void startTag(Args&&...) {}
    template <class... Args>
    void attributeName(Args&&...) {}
    void attributeWithoutValue() {}
    template <class... Args>
    void attributeValue(Args&&...) {}
    template <class... Args>
    void endTag(Args&&...) {}
    template <class... Args>
    void text(Args&&...) {}
    template <class... Args>
    void cdata(Args&&...) {}
    template <class... Args>
    void comment(Args&&...) {}
};

double secondsOf(const std::function<void()>& work, int rounds)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

// One import timed apart from dropping the setup it made: closing a setup is not part of
// reading its file, and the open benchmarks leave it out the same way.
struct ImportSeconds
{
    double import = 0;
    double teardown = 0;
};

ImportSeconds timeImport(const std::string& text, const std::function<void(SetupModel&)>& inspect = {})
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    SetupXmlImportResult result = setupxml::importSetupXmlText(text);
    const auto imported = Clock::now();
    if (inspect && result.setup)
        inspect(*result.setup);
    const auto dropping = Clock::now();
    result = SetupXmlImportResult();
    const auto dropped = Clock::now();
    return {std::chrono::duration<double>(imported - start).count(),
            std::chrono::duration<double>(dropped - dropping).count()};
}

double importSeconds(const std::string& text, int rounds)
{
    double total = 0;
    for (int i = 0; i < rounds; ++i)
        total += timeImport(text).import;
    return total / rounds;
}

// The setup an import made, dropped with the benchmark's clock stopped.
void dropUntimed(benchmark::State& state, SetupXmlImportResult& result)
{
    state.PauseTiming();
    result = SetupXmlImportResult();
    state.ResumeTiming();
}

void BM_SetupXmlExport(benchmark::State& state)
{
    SetupModel& setup = *source();
    for (auto _ : state) {
        std::string text;
        setupxml::exportSetupXmlText(setup, text);
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["channels"] = Channels;
}

void BM_SetupXmlImport(benchmark::State& state)
{
    const std::string& text = exportedText();
    for (auto _ : state) {
        SetupXmlImportResult result = setupxml::importSetupXmlText(text);
        benchmark::DoNotOptimize(result.setup.get());
        dropUntimed(state, result);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}

// Each iteration exports the setup and imports the text.
void exportPlusImport(benchmark::State& state, SetupModel& setup)
{
    for (auto _ : state) {
        std::string text;
        setupxml::exportSetupXmlText(setup, text);
        SetupXmlImportResult result = setupxml::importSetupXmlText(text);
        benchmark::DoNotOptimize(result.setup.get());
        dropUntimed(state, result);
    }
}

void BM_SetupXmlExportPlusImport(benchmark::State& state)
{
    exportPlusImport(state, *source());
}

// The channels alone. Goal: under 100 ms (release build, one core).
void BM_SetupXmlChannelsExportPlusImport(benchmark::State& state)
{
    exportPlusImport(state, *channelsSource());
    state.counters["channels"] = Channels;
    state.counters["goal_ms"] = 100;
}

// Prints import time / tokenizer time and export time / tokenizer time once.
void BM_SetupXmlAgainstTheTokenizer(benchmark::State& state)
{
    const std::string& text = exportedText();
    const auto tokenize = [&text] {
        NoHandler handler;
        kelm::MarkupTokenizer<char, NoHandler> tokenizer(handler);
        std::size_t at = 0;
        while (at < text.size() && tokenizer.step(text[at], at))
            ++at;
        benchmark::DoNotOptimize(at);
    };
    for (auto _ : state)
        tokenize();
    const double tokenizer = secondsOf(tokenize, 5);
    const double importing = importSeconds(text, 3);
    const double exporting = secondsOf([] {
        std::string out;
        setupxml::exportSetupXmlText(*source(), out);
    }, 3);
    state.counters["import/tokenizer"] = importing / tokenizer;
    state.counters["export/tokenizer"] = exporting / tokenizer;
}

// The whole file of the large setup once more, as the numbers to read beside the goal: export,
// import, the tokenizer over the same text, both ratios, and what the file held.
void BM_SetupXmlWholeFile(benchmark::State& state)
{
    SetupModel& setup = *source();
    const std::string& text = exportedText();
    double exporting = 0;
    double importing = 0;
    double tokenizing = 0;
    double droppingSetup = 0;
    int importedGauges = 0;
    for (auto _ : state) {
        exporting += secondsOf([&setup] {
            std::string out;
            setupxml::exportSetupXmlText(setup, out);
            benchmark::DoNotOptimize(out.data());
        }, 1);
        const ImportSeconds times = timeImport(text, [&importedGauges](SetupModel& imported) {
            int pages = 0;
            countPagesAndGauges(imported, pages, importedGauges);
        });
        importing += times.import;
        droppingSetup += times.teardown;
        tokenizing += secondsOf([&text] {
            NoHandler handler;
            kelm::MarkupTokenizer<char, NoHandler> tokenizer(handler);
            std::size_t at = 0;
            while (at < text.size() && tokenizer.step(text[at], at))
                ++at;
            benchmark::DoNotOptimize(at);
        }, 1);
    }
    // The floor under the import: the new setup it fills, made with its default content.
    const double newSetup = secondsOf([] { benchmark::DoNotOptimize(newForImport(LargeDisplayType).get()); }, 3);
    const double rounds = static_cast<double>(state.iterations());
    int pages = 0;
    int gauges = 0;
    countPagesAndGauges(setup, pages, gauges);
    state.counters["export_ms"] = 1000 * exporting / rounds;
    state.counters["import_ms"] = 1000 * importing / rounds;
    state.counters["export+import_ms"] = 1000 * (exporting + importing) / rounds;
    state.counters["goal_ms"] = 200;
    state.counters["tokenizer_ms"] = 1000 * tokenizing / rounds;
    state.counters["new_setup_ms"] = 1000 * newSetup;
    state.counters["teardown_ms"] = 1000 * droppingSetup / rounds;
    state.counters["import/tokenizer"] = importing / tokenizing;
    state.counters["export/tokenizer"] = exporting / tokenizing;
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["pages"] = pages;
    state.counters["gauges"] = gauges;
    state.counters["imported_gauges"] = importedGauges;
}

void BM_SetupXmlCanExportPlusImport(benchmark::State& state)
{
    exportPlusImport(state, *canSource());
    state.counters["signals"] = CanSignals;
}

// The same ratio for the CAN signals' file: export plus import over the tokenizer.
void BM_SetupXmlCanAgainstTheTokenizer(benchmark::State& state)
{
    const std::string& text = canText();
    const auto tokenize = [&text] {
        NoHandler handler;
        kelm::MarkupTokenizer<char, NoHandler> tokenizer(handler);
        std::size_t at = 0;
        while (at < text.size() && tokenizer.step(text[at], at))
            ++at;
        benchmark::DoNotOptimize(at);
    };
    for (auto _ : state)
        tokenize();
    const double tokenizer = secondsOf(tokenize, 5);
    const double both = secondsOf([] {
        std::string out;
        setupxml::exportSetupXmlText(*canSource(), out);
    }, 3) + importSeconds(text, 3);
    state.counters["export+import/tokenizer"] = both / tokenizer;
}

void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// With SCREENMILL_SETUPXML_FILES naming a folder: both setups' files, the files their imports
// write again and the imports' reports (level, line, text), so that a change to the file's code
// can be checked byte for byte.
void BM_SetupXmlWriteFiles(benchmark::State& state)
{
    const char* const folder = std::getenv("SCREENMILL_SETUPXML_FILES");
    if (!folder || !*folder) {
        state.SkipWithError("SCREENMILL_SETUPXML_FILES names no folder");
        return;
    }
    const std::filesystem::path where(folder);
    for (auto _ : state) {
        const auto writeBoth = [&where](const std::string& text, const char* name) {
            writeText(where / (std::string(name) + ".xml"), text);
            const SetupXmlImportResult result = setupxml::importSetupXmlText(text);
            std::string again;
            if (result.setup)
                setupxml::exportSetupXmlText(*result.setup, again);
            writeText(where / (std::string(name) + "-again.xml"), again);
            std::string report;
            for (const SetupXmlReportEntry& entry : result.report.entries())
                report += std::to_string(entry.level) + " " + entry.displayText().toUtf8() + "\n";
            writeText(where / (std::string(name) + "-report.txt"), report);
        };
        writeBoth(exportedText(), "large");
        writeBoth(canText(), "can");
    }
}

} // namespace

BENCHMARK(BM_SetupXmlWriteFiles)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SetupXmlCanExportPlusImport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetupXmlCanAgainstTheTokenizer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SetupXmlExport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetupXmlImport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetupXmlExportPlusImport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetupXmlChannelsExportPlusImport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetupXmlAgainstTheTokenizer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SetupXmlWholeFile)->Unit(benchmark::kMillisecond)->Iterations(5);
