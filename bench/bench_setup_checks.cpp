// The setup check over the large setup (5 000 channels in scalar -> maths -> alarm chains, 100
// pages of 50 gauges), opened from its file with every companion a designer's setup has.
// Goals (release build, one core): the References and Logic passes together under 60 ms;
// posting 10 000 messages that are filed already (no row made, no signal) under 10 ms and
// within twice the time of computing their 10 000 keys alone; the recheck after renaming one
// channel, from the end of the edit's bracket to the end of the last check, under 3 ms. With
// every check: the load sequences of an open under 250 ms in all (beside the open without the
// check companion), Refresh under 150 ms, the recheck after renaming a channel, giving a gauge
// another channel or changing a CAN identifier under 20 ms each.
#include "bench_largesetup.h"

#include "catalogue/setup_displaytypes.h"
#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "checks/setup_setupchecks.h"
#include "document/setup_checkmodel.h"
#include "graphics/setup_graphicmodels.h"
#include "leds/setup_ledsetup.h"
#include "model/setup_setupfactory.h"
#include "screens/setup_screen.h"
#include "screens/setup_screengraphics.h"

#include "storage_ids.h"

#include "model/kelm_setupundoscope.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace {

constexpr std::uint16_t LargeDisplayType = 9;

// The check model of every setup, timing each recheck after an edit.
class TimedChecks final : public SetupChecks
{
public:
    using SetupChecks::SetupChecks;
    void runChecksAfterEdit(const SetupEditChanges& changes) override
    {
        const auto start = std::chrono::steady_clock::now();
        SetupChecks::runChecksAfterEdit(changes);
        lastRecheck = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    double lastRecheck = 0;
};

void installCompanions()
{
    static const bool installed = [] {
        installUnifiedChannelModelCompanion();
        installGraphicModelCompanions();
        installLedSetupCompanion();
        installScreenGraphicsCompanion();
        installScreenCompanion();
        setupCompanionFactories().checkModel = [](Setup& setup) { return std::make_unique<TimedChecks>(setup); };
        return true;
    }();
    static_cast<void>(installed);
}

// The large setup's file, written once and removed when the process ends.
const std::filesystem::path& largeSetupFile()
{
    static const struct File
    {
        std::filesystem::path path;
        File()
            : path(std::filesystem::temp_directory_path() /
                   ("bench-setupchecks-" + std::to_string(::getpid()) + "." + setupExtension(LargeDisplayType).toUtf8()))
        {
            bench::LargeStoreSizes sizes;
            sizes.channels = 5000;
            sizes.pages = 100;
            sizes.gaugesPerPage = 50;
            Obsidia5::Session session;
            bench::fillLargeStore(OB5_getRoot(session.handle()), sizes);
            session.saveToFile(path.wstring());
        }
        ~File()
        {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    } file;
    return file.path;
}

const std::shared_ptr<SetupModel>& largeSetup()
{
    static const std::shared_ptr<SetupModel> setup = [] {
        installCompanions();
        return openSetupModel(kelm::String(largeSetupFile().wstring()));
    }();
    return setup;
}

TimedChecks& checksOf(SetupModel& setup)
{
    return dynamic_cast<TimedChecks&>(setup.setupCheckModel());
}

void BM_SetupChecksReferencesAndLogic(benchmark::State& state)
{
    SetupModel& setup = *largeSetup();
    TimedChecks& checks = checksOf(setup);
    for (auto _ : state) {
        checks.runReferencesCheck();
        checks.runLogicCheck();
    }
    state.counters["rows"] = static_cast<double>(checks.rowCount());
}

// 10 000 distinct messages of one owner.
std::vector<kelm::String> messageTexts()
{
    std::vector<kelm::String> texts;
    texts.reserve(10000);
    for (int i = 0; i < 10000; ++i)
        texts.push_back(kelm::String(L"Reference to missing channel \"Channel ") + kelm::String::number(i) +
                        kelm::String(L"\" from \"Gauge\"."));
    return texts;
}

class PostingCheck final : public SetupCheckAlgorithm
{
public:
    void run() override {}
};

void BM_SetupChecksKeysAlone(benchmark::State& state)
{
    const std::vector<kelm::String> texts = messageTexts();
    for (auto _ : state)
        for (const kelm::String& text : texts)
            benchmark::DoNotOptimize(setupCheckMessageKey(SetupCheckSeverity::Warning, text));
}

void BM_SetupChecksPostKnownMessages(benchmark::State& state)
{
    const std::vector<kelm::String> texts = messageTexts();
    SetupCheckModel model;
    PostingCheck& owner = model.algorithm<PostingCheck>();
    int signals = 0;
    model.rowsInserted.connect([&signals](const kelm::ModelIndex&, int, int) { ++signals; });
    {
        SetupCheckScope scope(model, owner);
        for (const kelm::String& text : texts)
            model.addWarning(text, SetupLocation{}, 0);
        scope.end();
    }
    const int filed = signals;
    for (auto _ : state) {
        SetupCheckScope scope(model, owner);
        for (const kelm::String& text : texts)
            model.addWarning(text, SetupLocation{}, 0);
        scope.end();
    }
    state.counters["rows"] = static_cast<double>(model.rowCount());
    state.counters["signals_after_filing"] = static_cast<double>(signals - filed);
}

void BM_SetupChecksRecheckAfterRename(benchmark::State& state)
{
    SetupModel& setup = *largeSetup();
    TimedChecks& checks = checksOf(setup);
    UnifiedChannelModel* channels = setup.unifiedChannelModel();
    const kelm::RCPtr<SetupItemImpl> item = setup.setupItem()->implChildAt(TID_OUTPUT, 2500);
    UnifiedChannel* channel = channels && item ? setup.channelOf(item)->unifiedChannel().get() : nullptr;
    if (!channel) {
        state.SkipWithError("no channel to rename");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        channel->setName(kelm::String(L"Renamed ") + kelm::String::number(++round));
        state.SetIterationTime(checks.lastRecheck);
    }
    const SetupCheckEditStatistics& examined = checks.lastEditStatistics();
    state.counters["references_subjects"] = static_cast<double>(examined.references);
    state.counters["logic_subjects"] = static_cast<double>(examined.logic);
    state.counters["pages"] = static_cast<double>(examined.pages);
}

// What the user waits for beside the checks: the same open without the check companion.
void BM_SetupChecksOpenWithoutChecks(benchmark::State& state)
{
    installCompanions();
    const std::filesystem::path& path = largeSetupFile();
    const auto saved = setupCompanionFactories().checkModel;
    setupCompanionFactories().checkModel = nullptr;
    for (auto _ : state)
        benchmark::DoNotOptimize(openSetupModel(kelm::String(path.wstring())));
    setupCompanionFactories().checkModel = saved;
}

// The load sequences of an open: under 250 ms in all.
void BM_SetupChecksLoadSequences(benchmark::State& state)
{
    SetupModel& setup = *largeSetup();
    TimedChecks& checks = checksOf(setup);
    for (auto _ : state) {
        checks.runLoadChecks();
        checks.runOrphanedCheck();
        checks.runGaugesCheck();
    }
    state.counters["rows"] = static_cast<double>(checks.rowCount());
}

// Refresh: under 150 ms.
void BM_SetupChecksRefresh(benchmark::State& state)
{
    SetupModel& setup = *largeSetup();
    TimedChecks& checks = checksOf(setup);
    for (auto _ : state)
        checks.refresh();
    state.counters["rows"] = static_cast<double>(checks.rowCount());
}

// The recheck after one gauge is given another channel: under 20 ms.
void BM_SetupChecksRecheckAfterGaugeInput(benchmark::State& state)
{
    SetupModel& setup = *largeSetup();
    TimedChecks& checks = checksOf(setup);
    const kelm::RCPtr<SetupItemImpl> page = setup.page(50);
    const kelm::RCPtr<SetupItem> gauge = page ? page->childAt(TID_GAUGE, 25) : nullptr;
    if (!gauge) {
        state.SkipWithError("no gauge to change");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        const kelm::RCPtr<SetupItem> shown = setup.setupItem()->childAt(TID_OUTPUT, (++round * 7) % 5000);
        kelm::SetupUndoScope scope(setup, kelm::String(L"Change gauge input"));
        gauge->setReference(66, VID_NAME, *shown);
        scope.end();
        state.SetIterationTime(checks.lastRecheck);
    }
}

// The recheck after one CAN identifier changes: under 20 ms.
void BM_SetupChecksRecheckAfterCanId(benchmark::State& state)
{
    SetupModel& setup = *largeSetup();
    TimedChecks& checks = checksOf(setup);
    kelm::RCPtr<SetupItem> source = setup.setupItem()->childAt(TID_SOURCE, 0);
    if (!source) {
        const kelm::SetupUndoScope scope(setup, kelm::String(L"Add CAN source"));
        source = kelm::RCPtr<SetupItem>(setup.addChannel(2, kelm::String(L"Bench CAN")).get());
    }
    if (!source) {
        state.SkipWithError("no CAN source to change");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        kelm::SetupUndoScope scope(setup, kelm::String(L"Change CAN identifier"));
        source->insertValueT<std::uint16_t>(VID_CAN_OUTPUT, static_cast<std::uint16_t>(0x100 + ++round % 0x600));
        scope.end();
        state.SetIterationTime(checks.lastRecheck);
    }
}

} // namespace

BENCHMARK(BM_SetupChecksOpenWithoutChecks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetupChecksLoadSequences)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetupChecksRefresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetupChecksRecheckAfterGaugeInput)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SetupChecksRecheckAfterCanId)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SetupChecksReferencesAndLogic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetupChecksKeysAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetupChecksPostKnownMessages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetupChecksRecheckAfterRename)->Unit(benchmark::kMillisecond)->UseManualTime();
