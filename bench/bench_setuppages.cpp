// The setup tab's offer rules and the setup page base. Goals in a release build: pageApplies
// and isRowHidden for the eleven rows over every display type under 50 us (the tab asks them
// on every setup change and every list reset); a burst of 1 000 node events on a page's node
// followed by its one refresh under 1 ms and within 2x of one refresh after a single event
// (counter "burst_over_single", the delivery and the refresh measured without the writes):
// the events only set the page's flag, so the burst costs the events' delivery, never a
// refresh each. The burst needs the display.
#include "bench_toolkit.h"

#include "pages/setuppanels_setupnamesetuppanel.h"
#include "tab/setuppanels_setuptabrules.h"

#include "catalogue/setup_displaydefinition.h"
#include "catalogue/setup_displaytypes.h"
#include "document/setup_node.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "model/kelm_setupundoscope.h"

#include <benchmark/benchmark.h>

#include <wx/event.h>
#include <wx/frame.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int BurstEvents = 1000;

const std::vector<DisplayDefinition>& everyDisplayDefinition()
{
    static const std::vector<DisplayDefinition> definitions = [] {
        std::vector<DisplayDefinition> made;
        for (const DisplayTypeEntry& entry : displayTypeTable()) {
            made.emplace_back();
            made.back().setDisplayType(static_cast<std::uint16_t>(entry.id));
        }
        return made;
    }();
    return definitions;
}

void BM_SetupTabRowsOverEveryDisplayType(benchmark::State& state)
{
    const std::vector<DisplayDefinition>& definitions = everyDisplayDefinition();
    std::vector<kelm::String> keys;
    for (const setuppanels::SetupPageRow& row : setuppanels::setupPageRows())
        keys.emplace_back(row.key);
    for (auto _ : state) {
        int shown = 0;
        for (const DisplayDefinition& definition : definitions) {
            for (const kelm::String& key : keys) {
                shown += setuppanels::pageApplies(definition, key) ? 1 : 0;
                shown += setuppanels::isRowHidden(&definition, &key) ? 0 : 1;
            }
        }
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BM_SetupTabRowsOverEveryDisplayType)->Unit(benchmark::kMicrosecond);

// The Setup Name page over a new setup, listening to page 0.
struct NamePage
{
    NamePage() : setup(newSetupModel(9)), frame(new wxFrame(nullptr, wxID_ANY, L"bench"))
    {
        page = new SetupNameSetupPanel(frame);   // the frame's child
        page->setSetup(setup);
    }
    ~NamePage()
    {
        page->setSetup(nullptr);
        frame->Destroy();
    }
    NamePage(const NamePage&) = delete;
    NamePage& operator=(const NamePage&) = delete;

    // count writes of page 0 in one step, then their delivery to the page and the UI-update
    // pass: the seconds of those two, the writes not counted.
    double eventsThenRefresh(int count)
    {
        {
            const kelm::SetupUndoScope scope(*setup, kelm::String(L"burst"));
            const kelm::RCPtr<SetupItemImpl> first = setup->page(0);
            for (int n = 0; n < count; ++n)
                first->setUtf8(VID_SETUP_NAME, std::to_string(++round).c_str());
        }
        const auto start = std::chrono::steady_clock::now();
        setup->flushNodeEvents();
        wxUpdateUIEvent event(page->GetId());
        event.SetEventObject(page);
        page->ProcessWindowEvent(event);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    std::shared_ptr<SetupModel> setup;
    wxFrame* frame;
    SetupNameSetupPanel* page = nullptr;
    int round = 0;
};

void BM_SetupPageBurstOfNodeEventsThenOneRefresh(benchmark::State& state)
{
    if (!benchsupport::toolkitReadyOrSkip(state))
        return;
    NamePage fixture;
    double burst = 0;
    double single = 0;
    for (auto _ : state) {
        state.PauseTiming();
        single += fixture.eventsThenRefresh(1);
        state.ResumeTiming();
        // The timed part includes the burst's writes; the counter compares delivery and
        // refresh alone.
        burst += fixture.eventsThenRefresh(BurstEvents);
    }
    state.counters["burst_over_single"] = single > 0 ? burst / single : 0;
}
BENCHMARK(BM_SetupPageBurstOfNodeEventsThenOneRefresh)->Unit(benchmark::kMicrosecond);

} // namespace
