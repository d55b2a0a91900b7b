// The events tab's models while the user edits: every keypad-event change of the selected page
// rebuilds the selected effects, and a change of the event-target channels the offered ones.
// Goals (release build, one core), against one 60 Hz frame: the offered effects of 300
// event-target channels and 100 screens rebuilt under 2 ms; the selected effects of a page of
// 2 000 keypad events, 500 of them the selected action's, rebuilt under 1 ms; a slot allocated
// among 150 gauges of page 0 under 50 us.
#include "channels/setup_unifiedchannelmodel.h"
#include "document/setup_companions.h"
#include "events/setup_eventmodels.h"
#include "events/setup_userevents.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "model/kelm_setupundoscope.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>

namespace {

// 100 screens.
constexpr std::uint16_t DisplayType = 9;
constexpr int TargetChannels = 300;
constexpr int PageEvents = 2000;
constexpr int SelectedEvents = 500;
constexpr int PageZeroGauges = 150;

std::shared_ptr<SetupModel> newSetup()
{
    const SetupCompanionFactories saved = setupCompanionFactories();
    installUnifiedChannelModelCompanion();
    std::shared_ptr<SetupModel> setup = newSetupModel(DisplayType);
    setupCompanionFactories() = saved;
    return setup;
}

kelm::String numbered(const char* base, int number)
{
    return kelm::String::fromUtf8(std::string(base) + " " + std::to_string(number));
}

// Event-target channels of every offering sensor type but the setup-wide stopwatch.
const std::shared_ptr<SetupModel>& targetSetup()
{
    static const std::shared_ptr<SetupModel> setup = [] {
        std::shared_ptr<SetupModel> made = newSetup();
        const std::array<std::uint16_t, 6> types{TID_FUEL,   TID_DIST_COUNTDOWN, TID_TIME_OF_DAY,
                                                 TID_FREEZE, TID_HISTORY_STRING, TID_MENU_SSR};
        {
            kelm::SetupUndoScope scope(*made, kelm::String(L"fill"));
            for (int i = 0; i < TargetChannels; ++i)
                made->addChannelWithTID(types[static_cast<std::size_t>(i) % types.size()], numbered("Target", i));
        }
        made->flushNodeEvents();
        return made;
    }();
    return setup;
}

void BM_EventEffectModelRebuild(benchmark::State& state)
{
    EventEffectModel offered;
    offered.setSetup(targetSetup());
    for (auto _ : state) {
        offered.rebuild();
        benchmark::DoNotOptimize(offered.rowCount());
    }
    state.counters["rows"] = offered.rowCount();
}

void BM_EventEffectSelectedModelRebuild(benchmark::State& state)
{
    const std::shared_ptr<SetupModel> setup = newSetup();
    kelm::RCPtr<SetupItem> target;
    {
        kelm::SetupUndoScope scope(*setup, kelm::String(L"fill"));
        target = kelm::RCPtr<SetupItem>(setup->addChannelWithTID(TID_FUEL, L"Fuel").get());
        const kelm::RCPtr<SetupItemImpl> page = setup->page(0);
        // One in four the selected action's (Reset click), the others on the other buttons.
        for (int i = 0; i < PageEvents; ++i) {
            const kelm::RCPtr<SetupItem> event = page->insertChild(TID_KEYPAD_EVENT, -1);
            const bool selected = i % (PageEvents / SelectedEvents) == 0;
            event->insertValueT<std::uint8_t>(VID_KEY_ID, selected ? 1 : static_cast<std::uint8_t>(2 + i % 3));
            event->insertValueT<std::uint8_t>(VID_EVENT_TYPE, 2);
            event->insertValueT<std::uint16_t>(VID_IDNUM, 0);
            event->insertValueT<std::uint16_t>(VID_PRIORITY, static_cast<std::uint16_t>(PageEvents - i));
            event->setReference(TriggeredItemReference, VID_NAME, *target);
        }
    }
    setup->flushNodeEvents();
    EventEffectModel offered;
    offered.setSetup(setup);
    EventEffectSelectedModel selected(offered);
    selected.setAction({{}, L"Reset click", 1, 0});
    selected.setScreen(0);
    for (auto _ : state) {
        selected.rebuild();
        benchmark::DoNotOptimize(selected.rowCount());
    }
    state.counters["rows"] = selected.rowCount();
}

void BM_AllocateUserEventSlot(benchmark::State& state)
{
    const std::shared_ptr<SetupModel> setup = newSetup();
    {
        kelm::SetupUndoScope scope(*setup, kelm::String(L"fill"));
        const kelm::RCPtr<SetupItemImpl> page = setup->page(0);
        if (const kelm::RCPtr<SetupGroup> gauges = page->childGroup(TID_GAUGE, false))
            gauges->removeAll();
        for (int i = 0; i < PageZeroGauges; ++i) {
            const kelm::RCPtr<SetupItem> gauge = page->insertChild(TID_GAUGE, -1);
            gauge->insertValueT<std::uint16_t>(VID_GAUGE, EventGaugeKind);
            gauge->insertValueT<std::uint8_t>(VID_KEY_ID, static_cast<std::uint8_t>(FirstUserKey + i));
        }
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(allocateUserEventSlot(*setup));
}

} // namespace

BENCHMARK(BM_EventEffectModelRebuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EventEffectSelectedModelRebuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllocateUserEventSlot)->Unit(benchmark::kMicrosecond);
