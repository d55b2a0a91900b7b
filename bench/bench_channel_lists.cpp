// The channel lists over a setup of 5 000 channels: one keystroke of the list panel's search
// (patterns, refilter, sorted view), the picker's completion for a typed prefix, opening the
// "Channel Selection" dialog on the general channels (its models, proxies and the sort by name)
// against sorting the 5 000 names alone, and a rebuild of the list panel that keeps 200
// selected channels selected; the channel editor's change between two channels whose types
// have pages (binding, refresh, page rebinding; target: under 10 ms) against the filter
// model's row look-up alone. Each needs the display.
#include "bench_toolkit.h"

#include "editor/channeleditors_channeleditor.h"
#include "lists/channeleditors_channellistpanel.h"
#include "lists/channeleditors_channelpicker.h"
#include "lists/channeleditors_channelselectiondialog.h"
#include "pages/channeleditors_channeleditorpage.h"
#include "pages/channeleditors_pageregistry.h"

#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "channels/setup_unitpreferences.h"
#include "document/setup_companions.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "sensors/setup_channelkinds.h"

#include "storage_ids.h"

#include "data/kelm_enumnametable.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/choosers/kelm_gui_wx_autocompletehandler.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "model/kelm_setupundoscope.h"
#include "units/kelm_units.h"
#include "xml/kelm_settingsstore.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Channels = 5000;
constexpr int Selected = 200;

kelm::String numbered(const char* base, int number)
{
    return kelm::String::fromUtf8(std::string(base) + " " + std::to_string(number));
}

// Made once, as an import would make it: plain channels, a fifth of them with units.
const std::shared_ptr<SetupModel>& largeSetup()
{
    static const std::shared_ptr<SetupModel> setup = [] {
        const SetupCompanionFactories saved = setupCompanionFactories();
        installUnifiedChannelModelCompanion();
        std::shared_ptr<SetupModel> made = newSetupModel(9);
        setupCompanionFactories() = saved;
        made->unitPreferences()->setAutoApply(false);
        UnifiedChannelModel& channels = *made->unifiedChannelModel();
        const kelm::units::UnitID bar(L"pressure:bar");
        kelm::SetupUndoScope scope(*made, kelm::String(L"fill"));
        for (int i = 0; i < Channels; ++i) {
            const kelm::GuardedPtr<UnifiedChannel> channel =
                channels.addChannel(6, numbered(i % 5 == 0 ? "Oil Pressure" : "Channel", i));
            if (i % 5 == 0)
                channel->setUnits(bar);
        }
        scope.end();
        return made;
    }();
    return setup;
}

// A frame of the run, for the windows measured.
wxFrame* frame()
{
    static wxFrame* const made = [] {
        auto* shown = new wxFrame(nullptr, wxID_ANY, L"bench");   // the toolkit's, for the run
        shown->Show();
        return shown;
    }();
    return made;
}

bool ready(benchmark::State& state)
{
    if (!benchsupport::toolkitReady()) {
        state.SkipWithError("skipped: no display, or no application object of the toolkit");
        return false;
    }
    return true;
}

// Handles what the windows posted.
void settle()
{
    wxAppConsole& app = *wxAppConsole::GetInstance();
    while (app.HasPendingEvents())
        app.ProcessPendingEvents();
    app.ProcessIdle();
}

void BM_ChannelListSearchKeystroke(benchmark::State& state)
{
    if (!ready(state))
        return;
    ChannelListPanel panel(frame(), ChannelFilterFlags());
    panel.setSetup(largeSetup());
    const kelm::String searches[] = {kelm::String(L"pressure 1"), kelm::String(L"pressure 12")};
    int keystroke = 0;
    for (auto _ : state) {
        panel.setSearchText(searches[keystroke++ % 2]);
        benchmark::DoNotOptimize(panel.shownModel().rowCount());
        // The sorted view orders its rows when first asked.
        benchmark::DoNotOptimize(panel.shownModel().index(0, 0, kelm::ModelIndex::invalid()));
        benchmark::DoNotOptimize(panel.grid()->cellText(0, 0));
    }
    state.counters["shown"] = static_cast<double>(panel.shownModel().rowCount());
    state.counters["listed"] = panel.filterModel() != nullptr ? panel.filterModel()->rowCount() : -1;
}
BENCHMARK(BM_ChannelListSearchKeystroke)->Unit(benchmark::kMillisecond);

void BM_ChannelPickerCompletion(benchmark::State& state)
{
    if (!ready(state))
        return;
    ChannelPicker picker(frame());
    picker.setModel(largeSetup()->channelFilterModel(ChannelFilterFlags()));
    const kelm::String prefixes[] = {kelm::String(L"Oil Pressure 1"), kelm::String(L"Oil Pressure 12")};
    int keystroke = 0;
    for (auto _ : state) {
        picker.completion().update(prefixes[keystroke++ % 2], picker.GetScreenRect(), 3);
        benchmark::DoNotOptimize(picker.completion().isPopupShown());
    }
    picker.completion().hidePopup();
}
BENCHMARK(BM_ChannelPickerCompletion)->Unit(benchmark::kMillisecond);

void BM_ChannelSelectionDialogOpens(benchmark::State& state)
{
    if (!ready(state))
        return;
    const kelm::RefCountedGuardedPtr<ChannelFilterModel> general =
        largeSetup()->channelFilterModel(ChannelFilterFlag::GeneralOnly);
    for (auto _ : state) {
        auto* dialog = new ChannelSelectionDialog(frame(), general, ChannelSelectionDialog::NoneRow);
        // The first rows' texts make the sorted view order every row.
        benchmark::DoNotOptimize(dialog->grid()->cellText(1, 0));
        state.PauseTiming();
        dialog->Destroy();
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ChannelSelectionDialogOpens)->Unit(benchmark::kMillisecond);

// What the dialog's sort is measured against: the names alone, sorted the same way.
void BM_SortFiveThousandNames(benchmark::State& state)
{
    std::vector<kelm::String> names;
    for (int i = 0; i < Channels; ++i)
        names.push_back(numbered(i % 5 == 0 ? "Oil Pressure" : "Channel", (i * 7919) % Channels));
    const kelm::EnumNameLess less;
    for (auto _ : state) {
        std::vector<kelm::String> sorted = names;
        std::sort(sorted.begin(), sorted.end(), less);
        benchmark::DoNotOptimize(sorted.front());
    }
}
BENCHMARK(BM_SortFiveThousandNames)->Unit(benchmark::kMillisecond);

void BM_ChannelListRebuildKeepingTheSelection(benchmark::State& state)
{
    if (!ready(state))
        return;
    ChannelListPanel panel(frame(), ChannelFilterFlags());
    panel.setSetup(largeSetup());
    std::vector<kelm::GuardedPtr<Channel>> chosen;
    ChannelFilterModel& shown = *panel.filterModel();
    for (int row = 0; row < shown.rowCount() && static_cast<int>(chosen.size()) < Selected; row += 7)
        chosen.emplace_back(shown.channelAt(row));
    panel.selectChannels(chosen);
    for (auto _ : state) {
        panel.rebuild();
        benchmark::DoNotOptimize(panel.grid()->selection().size());
    }
    state.counters["selected"] = static_cast<double>(panel.selectedChannels().size());
}
BENCHMARK(BM_ChannelListRebuildKeepingTheSelection)->Unit(benchmark::kMillisecond);

// A page that applies its type on binding, as the real pages do.
class BenchPage : public ChannelEditorPage
{
public:
    BenchPage(wxWindow* parent, std::uint16_t typeId) : ChannelEditorPage(parent), m_typeId(typeId) {}
    void setChannel(const kelm::GuardedPtr<Channel>& channel) override
    {
        if (channel)
            channel->setSensorType(m_typeId);
        ChannelEditorPage::setChannel(channel);
    }
    void updateControls() override {}

private:
    std::uint16_t m_typeId;
};

void BM_ChannelEditorSelectionChange(benchmark::State& state)
{
    if (!ready(state))
        return;
    registerChannelEditorPage(ChannelKind::Linear, [](wxWindow* parent) -> ChannelEditorPage* {
        return new BenchPage(parent, TID_SCALAR);
    });
    registerChannelEditorPage(ChannelKind::Function, [](wxWindow* parent) -> ChannelEditorPage* {
        return new BenchPage(parent, TID_FUNCTION);
    });
    const std::shared_ptr<SetupModel>& setup = largeSetup();
    const kelm::RefCountedGuardedPtr<ChannelFilterModel> model = setup->channelFilterModel(ChannelFilterFlag::GeneralOnly);
    UnifiedChannelModel& channels = *setup->unifiedChannelModel();
    const kelm::GuardedPtr<Channel> linear(channels.findByName(numbered("Channel", 2498)).get());
    const kelm::GuardedPtr<Channel> function(channels.findByName(numbered("Channel", 2499)).get());
    if (!linear || !function) {
        state.SkipWithError("the two channels are missing");
        return;
    }
    function->setSensorType(TID_FUNCTION);
    auto* const editor = new ChannelEditor(frame(), 0);
    editor->setChannelFilterModel(model);
    editor->setSetup(setup);
    editor->selectChannel(linear);
    editor->selectChannel(function);
    settle();
    bool second = false;
    for (auto _ : state) {
        editor->selectChannel(second ? function : linear);
        second = !second;
        benchmark::DoNotOptimize(editor->currentPage());
    }
    editor->Destroy();
    settle();
    registerChannelEditorPage(ChannelKind::Linear, {});
    registerChannelEditorPage(ChannelKind::Function, {});
}
BENCHMARK(BM_ChannelEditorSelectionChange)->Unit(benchmark::kMillisecond);

void BM_ChannelFilterModelRowLookup(benchmark::State& state)
{
    const std::shared_ptr<SetupModel>& setup = largeSetup();
    const kelm::RefCountedGuardedPtr<ChannelFilterModel> model = setup->channelFilterModel(ChannelFilterFlag::GeneralOnly);
    UnifiedChannelModel& channels = *setup->unifiedChannelModel();
    const kelm::GuardedPtr<Channel> picked[] = {kelm::GuardedPtr<Channel>(channels.findByName(numbered("Channel", 2498)).get()),
                                                kelm::GuardedPtr<Channel>(channels.findByName(numbered("Channel", 2499)).get())};
    int k = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(model->indexOf(picked[k++ % 2]).row());
}
BENCHMARK(BM_ChannelFilterModelRowLookup)->Unit(benchmark::kMillisecond);

} // namespace
