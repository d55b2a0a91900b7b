// Export and import of the XML setup file of a setup with 2 000 channels in scalar -> maths ->
// alarm chains, and of one with 1 000 CAN receive signals on two ports (half of them
// multiplexed, each with a one-filter chain), beside the bare tokenizer over the same text:
// the ratios tell how much the file's own work costs over reading its markup.
#include "bench_largesetup.h"

#include "can/setup_cansetupsignal.h"
#include "channels/setup_inputmodifierchain.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "model/setup_setupfactory.h"
#include "graphics/setup_graphicmodels.h"
#include "leds/setup_ledsetup.h"
#include "xmlsetup/setup_setupxmlfile.h"

#include "xml/kelm_markuptokenizer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr int Channels = 2000;
constexpr int CanSignals = 1000;

void installCompanions()
{
    static const bool installed = [] {
        installUnifiedChannelModelCompanion();
        installGraphicModelCompanions();
        installLedSetupCompanion();
        return true;
    }();
    static_cast<void>(installed);
}

const std::shared_ptr<SetupModel>& source()
{
    installCompanions();
    static const std::shared_ptr<SetupModel> setup = bench::largeSetup(Channels);
    return setup;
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
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_SetupXmlExportPlusImport(benchmark::State& state)
{
    SetupModel& setup = *source();
    for (auto _ : state) {
        std::string text;
        setupxml::exportSetupXmlText(setup, text);
        SetupXmlImportResult result = setupxml::importSetupXmlText(text);
        benchmark::DoNotOptimize(result.setup.get());
    }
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
    const double importing = secondsOf([&text] { setupxml::importSetupXmlText(text); }, 3);
    const double exporting = secondsOf([] {
        std::string out;
        setupxml::exportSetupXmlText(*source(), out);
    }, 3);
    state.counters["import/tokenizer"] = importing / tokenizer;
    state.counters["export/tokenizer"] = exporting / tokenizer;
}

void BM_SetupXmlCanExportPlusImport(benchmark::State& state)
{
    SetupModel& setup = *canSource();
    for (auto _ : state) {
        std::string text;
        setupxml::exportSetupXmlText(setup, text);
        SetupXmlImportResult result = setupxml::importSetupXmlText(text);
        benchmark::DoNotOptimize(result.setup.get());
    }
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
    const double both = secondsOf([&text] {
        std::string out;
        setupxml::exportSetupXmlText(*canSource(), out);
        setupxml::importSetupXmlText(text);
    }, 3);
    state.counters["export+import/tokenizer"] = both / tokenizer;
}

} // namespace

BENCHMARK(BM_SetupXmlCanExportPlusImport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetupXmlCanAgainstTheTokenizer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SetupXmlExport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetupXmlImport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetupXmlExportPlusImport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetupXmlAgainstTheTokenizer)->Unit(benchmark::kMillisecond)->Iterations(3);
