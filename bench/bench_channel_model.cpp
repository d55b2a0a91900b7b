// The unified channel model: loading a setup of 5 000 channels (1 000 of them with a units
// member, 500 text channels with a raw member) into one row per user channel, and one rename
// with the reset it brings to the model and its filtered views.
#include "channels/setup_channelfiltermodel.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "channels/setup_unitpreferences.h"

#include "storage_ids.h"

#include "model/kelm_setupundoscope.h"
#include "units/kelm_units.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int Channels = 5000;
constexpr int WithUnitsMember = 1000;
constexpr int WithRawMember = 500;

kelm::String numbered(const char* base, int number)
{
    return kelm::String::fromUtf8(std::string(base) + " " + std::to_string(number));
}

// Made once through a live model, in one step as an import would make it.
std::shared_ptr<SetupModel> largeSetup()
{
    static const std::shared_ptr<SetupModel> setup = [] {
        const SetupCompanionFactories saved = setupCompanionFactories();
        installUnifiedChannelModelCompanion();
        std::shared_ptr<SetupModel> made = newSetupModel(9);
        setupCompanionFactories() = saved;
        made->unitPreferences()->setAutoApply(false);
        UnifiedChannelModel& channels = *made->unifiedChannelModel();
        const kelm::units::UnitID bar(L"pressure:bar");
        const kelm::units::UnitID psi(L"pressure:psi");
        kelm::SetupUndoScope scope(*made, kelm::String(L"fill"));
        int added = 0;
        for (int i = 0; i < WithRawMember; ++i, added += 2) {
            const kelm::GuardedPtr<UnifiedChannel> source = channels.addChannel(6, numbered("Source", i));
            const kelm::GuardedPtr<UnifiedChannel> text = channels.addChannel(6, numbered("Text", i));
            channels.setPrimarySource(text, kelm::GuardedPtr<Channel>(source));
            text->setSensorType(TID_BIT_STRING);
        }
        for (int i = 0; i < WithUnitsMember; ++i, ++added) {
            const kelm::GuardedPtr<UnifiedChannel> oil = channels.addChannel(6, numbered("Oil", i));
            oil->setUnits(bar);
            oil->setUnitsIfAllowed(psi);
        }
        for (int i = 0; added < Channels; ++i, ++added)
            channels.addChannel(6, numbered("Channel", i));
        scope.end();
        return made;
    }();
    return setup;
}

void LoadChannelModel(benchmark::State& state)
{
    const std::shared_ptr<SetupModel> source = largeSetup();
    const SetupCompanionFactories saved = setupCompanionFactories();
    setupCompanionFactories().channelModel = nullptr;
    std::size_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::shared_ptr<SetupModel> copy = newClone(*source);
        state.ResumeTiming();
        {
            UnifiedChannelModel channels(*copy);
            channels.load();
            rows = channels.rows().size();
            state.PauseTiming();
        }
        copy.reset();
        state.ResumeTiming();
    }
    setupCompanionFactories() = saved;
    state.counters["rows"] = static_cast<double>(rows);
    state.SetItemsProcessed(state.iterations() * Channels);
}
BENCHMARK(LoadChannelModel)->Unit(benchmark::kMillisecond);

void RenameWithReset(benchmark::State& state)
{
    const std::shared_ptr<SetupModel> setup = largeSetup();
    UnifiedChannelModel& channels = *setup->unifiedChannelModel();
    // Views that rebuild at every reset, as open channel lists do.
    const auto all = channels.channelFilterModel(ChannelFilterFlags());
    const auto numeric = channels.channelFilterModel(ChannelFilterFlags(ChannelFilterFlag::NumericOutput));
    // The benchmark runs several times over the one setup: the channel may carry either name.
    kelm::GuardedPtr<UnifiedChannel> oil = channels.findByName(L"Oil 500");
    if (!oil)
        oil = channels.findByName(L"Oil renamed");
    if (!oil) {
        state.SkipWithError("no channel Oil 500");
        return;
    }
    int resets = 0;
    kelm::SignalConnection counting =
        all->changed.connect([&resets](const kelm::ModelSelection& selection) { resets += selection.isEmpty() ? 1 : 0; });
    for (auto _ : state) {
        const bool renamed = oil->name() == L"Oil renamed";
        channels.renameChannel(kelm::GuardedPtr<Channel>(oil), renamed ? L"Oil 500" : L"Oil renamed");
    }
    counting.disconnect();
    state.counters["resets per rename"] =
        state.iterations() > 0 ? static_cast<double>(resets) / static_cast<double>(state.iterations()) : 0.0;
}
BENCHMARK(RenameWithReset)->Unit(benchmark::kMillisecond);

} // namespace
