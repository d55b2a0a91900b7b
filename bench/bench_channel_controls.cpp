// The channel editor controls' window-free work, in a release build: the unit selector's
// completion filter over every built-in unit for a one- and a three-letter prefix (target:
// under 2 ms each), the units overview of the built-in units (under 5 ms), and the filter
// list's rows of a chain of 20 filters read again with what the list says of each (under 1 ms).
#include "rules/channeleditors_unitselectorrules.h"

#include "channels/setup_channelfilterkinds.h"
#include "channels/setup_channelfilterlist.h"
#include "channels/setup_inputmodifierchain.h"
#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "channels/setup_unitpreferences.h"
#include "document/setup_companions.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "units/kelm_units.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int Filters = 20;

void completionFilter(benchmark::State& state, const wchar_t* prefix)
{
    const std::vector<vlx::UnitsAutoCompleteModelItem> rows =
        vlx::completionRows(kelm::units::builtinUnits(), kelm::String(), true);
    const kelm::String typed(prefix);
    for (auto _ : state) {
        int kept = 0;
        for (const vlx::UnitsAutoCompleteModelItem& row : rows)
            kept += vlx::completionRowPasses(row, typed) ? 1 : 0;
        benchmark::DoNotOptimize(kept);
    }
    state.counters["units"] = static_cast<double>(rows.size());
}

void BM_UnitCompletionFilterOneLetter(benchmark::State& state)
{
    completionFilter(state, L"k");
}
BENCHMARK(BM_UnitCompletionFilterOneLetter)->Unit(benchmark::kMicrosecond);

void BM_UnitCompletionFilterThreeLetters(benchmark::State& state)
{
    completionFilter(state, L"kil");
}
BENCHMARK(BM_UnitCompletionFilterThreeLetters)->Unit(benchmark::kMicrosecond);

void BM_UnitsOverviewHtml(benchmark::State& state)
{
    const vlx::UnitsOverviewColours colours{kelm::String(L"#FFFFFF"), kelm::String(L"#000000"),
                                            kelm::String(L"#A0A0A0"), kelm::String(L"#3399FF")};
    for (auto _ : state) {
        const kelm::String html =
            vlx::unitsOverviewHtml(kelm::units::builtinUnits(), kelm::String(L"KELM Screen Mill"), colours);
        benchmark::DoNotOptimize(html.size());
    }
}
BENCHMARK(BM_UnitsOverviewHtml)->Unit(benchmark::kMicrosecond);

// A channel whose source chain holds the filters, made once with the channel models.
struct FilterChain
{
    FilterChain()
    {
        const SetupCompanionFactories saved = setupCompanionFactories();
        installUnifiedChannelModelCompanion();
        setup = newSetupModel(9);
        setupCompanionFactories() = saved;
        setup->unitPreferences()->setAutoApply(false);
        UnifiedChannelModel& channels = *setup->unifiedChannelModel();
        const kelm::GuardedPtr<UnifiedChannel> speed = channels.addChannel(6, kelm::String(L"Speed"));
        channels.applyPendingChanges();
        item = speed->mainChannel()->item();
        list = std::make_unique<ChannelFilter::ListModel>(InputModifierChain(item, 1));
        const std::uint16_t kinds[] = {TID_AVERAGE, TID_LIMIT_FILTER, TID_RATE_FILTER, TID_TIMEOUT_SSR};
        for (int n = 0; n < Filters; ++n)
            list->addFilter(kinds[n % 4]);
    }

    std::shared_ptr<SetupModel> setup;
    kelm::RCPtr<SetupItem> item;
    std::unique_ptr<ChannelFilter::ListModel> list;
};

void BM_FilterListRebuildAndDescribe(benchmark::State& state)
{
    static FilterChain chain;
    for (auto _ : state) {
        chain.list->rebuild();
        std::size_t length = 0;
        for (const ChannelFilter::Item& row : chain.list->rows()) {
            ChannelFilter::Params params;
            params.load(row);
            length += ChannelFilter::sharedTypeModel().describe(params).size();
        }
        benchmark::DoNotOptimize(length);
    }
    state.counters["rows"] = static_cast<double>(chain.list->rowCount());
}
BENCHMARK(BM_FilterListRebuildAndDescribe)->Unit(benchmark::kMicrosecond);

} // namespace
