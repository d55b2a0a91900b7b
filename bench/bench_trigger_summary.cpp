// The trigger selector's texts: a timer page embeds seven selectors, and each makes its one
// line and its tool tip again on every change of the setup. Goal (release build, one core),
// against one 60 Hz frame: the summary and the details of one item together under 1 ms over
// a setup of 101 pages with 20 keypad events each and 40 event gauges on page 0.
#include "channels/setup_unifiedchannelmodel.h"
#include "document/setup_companions.h"
#include "events/setup_triggersummary.h"
#include "events/setup_userevents.h"
#include "graphics/setup_graphicmodels.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "screens/setup_screen.h"
#include "screens/setup_screengraphics.h"

#include "storage_ids.h"

#include "model/kelm_setupundoscope.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// 100 screens: pages 0 to 100.
constexpr std::uint16_t DisplayType = 9;
constexpr int Pages = 101;
constexpr int EventsPerPage = 20;
constexpr int EventGauges = 40;
constexpr std::uint8_t Effect = 1;

struct TriggerSetup
{
    std::shared_ptr<SetupModel> setup;
    kelm::RCPtr<SetupItem> watch;
};

const TriggerSetup& triggerSetup()
{
    static const TriggerSetup made = [] {
        const SetupCompanionFactories saved = setupCompanionFactories();
        installUnifiedChannelModelCompanion();
        installGraphicModelCompanions();
        installScreenGraphicsCompanion();
        installScreenCompanion();
        TriggerSetup out;
        out.setup = newSetupModel(DisplayType);
        setupCompanionFactories() = saved;
        SetupModel& setup = *out.setup;
        kelm::SetupUndoScope scope(setup, kelm::String(L"fill"));
        out.watch = kelm::RCPtr<SetupItem>(setup.addChannelWithTID(TID_STOPWATCH, L"Watch").get());
        std::vector<kelm::RCPtr<SetupItem>> alarms;
        for (int i = 0; i < EventGauges; ++i)
            alarms.emplace_back(setup.addChannel(8, kelm::String::fromUtf8("Alarm " + std::to_string(i))).get());
        for (int number = 0; number < Pages; ++number)
            if (!setup.page(number))
                setup.screen().createPage(setup, static_cast<std::uint16_t>(number));
        for (int i = 0; i < EventGauges; ++i)
            addUserEventSource(setup, *alarms[static_cast<std::size_t>(i)], 0,
                               static_cast<std::uint8_t>(FirstUserKey + i));
        // Per page: the item's button triggers, its user events, and other items' events.
        for (int number = 0; number < Pages; ++number) {
            const kelm::RCPtr<SetupItem> page(setup.page(number).get());
            for (int e = 0; e < EventsPerPage; ++e) {
                const kelm::RCPtr<SetupItem> event = page->insertChild(TID_KEYPAD_EVENT, -1);
                const bool user = e % 4 == 2;
                const int key = user ? FirstUserKey + (number + e) % EventGauges : 1 + e % 5;
                event->insertValueT<std::uint8_t>(VID_KEY_ID, static_cast<std::uint8_t>(key));
                event->insertValueT<std::uint8_t>(VID_EVENT_TYPE, e % 2 == 0 ? Effect : 2);
                event->insertValueT<std::uint16_t>(VID_IDNUM, user ? OutputEventClick : static_cast<std::uint16_t>(e % 3));
                event->setReference(TriggeredItemReference, VID_NAME, *out.watch);
            }
        }
        scope.end();
        setup.flushNodeEvents();
        return out;
    }();
    return made;
}

void BM_TriggerSummaryAndDetails(benchmark::State& state)
{
    const TriggerSetup& fixture = triggerSetup();
    const TriggerSummary summary(*fixture.setup, *fixture.watch, Effect);
    for (auto _ : state) {
        kelm::String line = summary.summaryText();
        kelm::String details = summary.detailsText();
        benchmark::DoNotOptimize(line);
        benchmark::DoNotOptimize(details);
    }
}
BENCHMARK(BM_TriggerSummaryAndDetails)->Unit(benchmark::kMicrosecond);

} // namespace
