// The CAN receive page. Goals (release build, with the display): the idle refresh after an
// outside change on a port of 2 000 signals (the lists' rebuild check, the model resets, the
// port controls and the current-signal update) under 50 ms; the properties form of 200
// selected signals (200 models of thirteen properties merged, the form's rows built) under
// 100 ms.
#include "bench_toolkit.h"

#include "receive/can_receivetab.h"

#include "can/setup_cansetupsignal.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "document/setup_node.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "model/kelm_modelselection.h"

#include <benchmark/benchmark.h>

#include <wx/event.h>
#include <wx/frame.h>

#include <cstdint>
#include <memory>

namespace {

constexpr int Signals = 2000;

// A setup with two CAN ports and count signals on port 1, eight to a message.
std::shared_ptr<SetupModel> setupWithSignals(int count)
{
    installUnifiedChannelModelCompanion();
    const std::shared_ptr<SetupModel> setup = newSetupModel(21);
    const kelm::RCPtr<SetupGroup> ports = setup->setupItem()->childGroup(TID_CONNECTION, true);
    while (ports->size() < 2)
        ports->insertAt(ports->size());
    CanSetupSignal::CreationRun run;
    for (int i = 0; i < count; ++i) {
        CanSetupSignal signal = CanSetupSignal::createNamed(*setup, CanSetupSignal(), 0, run);
        signal.setCanId(static_cast<std::uint32_t>(0x100 + i / 8));
        signal.setStartBit(static_cast<std::uint16_t>((i % 8) * 8));
    }
    setup->flushNodeEvents();
    return setup;
}

// The receive page at a main window's size, showing the setup.
CanReceiveTab* shownPage(wxFrame& frame, const std::shared_ptr<SetupModel>& setup)
{
    auto* const page = new CanReceiveTab(&frame);
    frame.SetClientSize(1500, 900);
    page->SetSize(1500, 900);
    page->setSetup(setup);
    return page;
}

void BM_ReceivePageIdleRefresh(benchmark::State& state)
{
    if (!benchsupport::toolkitReady()) {
        state.SkipWithError("skipped: no display, or no application object of the toolkit");
        return;
    }
    const std::shared_ptr<SetupModel> setup = setupWithSignals(Signals);
    auto* const frame = new wxFrame(nullptr, wxID_ANY, "receive page");
    CanReceiveTab* const page = shownPage(*frame, setup);
    const kelm::RCPtr<SetupGroup> group = setup->setupItem()->childGroup(TID_CONNECTION, true);
    for (auto _ : state) {
        // What an undo from the history leaves behind: a structural event, work at idle time.
        page->onSetupNodeEvent(SetupNodeEvent(group.get(), NODE_INSERTED));
        wxUpdateUIEvent event(page->GetId());
        page->onUpdateUI(event);
        benchmark::DoNotOptimize(page->signalsModel().rowCount());
    }
    state.counters["rows"] = page->signalsModel().rowCount();
    page->setSetup(nullptr);
    frame->Destroy();
}
BENCHMARK(BM_ReceivePageIdleRefresh)->Unit(benchmark::kMillisecond);

void BM_ReceivePagePropertiesOf200Signals(benchmark::State& state)
{
    if (!benchsupport::toolkitReady()) {
        state.SkipWithError("skipped: no display, or no application object of the toolkit");
        return;
    }
    constexpr int Selected = 200;
    const std::shared_ptr<SetupModel> setup = setupWithSignals(Selected);
    auto* const frame = new wxFrame(nullptr, wxID_ANY, "receive page");
    CanReceiveTab* const page = shownPage(*frame, setup);
    kelm::ModelSelection selection;
    for (int row = 0; row < page->signalsModel().rowCount(); ++row)
        selection.add(page->signalsModel().index(row, 0, kelm::ModelIndex::invalid()));
    page->signalsEditor().grid()->setRootSelection(selection);
    for (auto _ : state) {
        page->updatePropertiesForm();
        benchmark::DoNotOptimize(page->propertyModel().rowCount());
    }
    state.counters["signals"] = page->signalsModel().rowCount();
    page->setSetup(nullptr);
    frame->Destroy();
}
BENCHMARK(BM_ReceivePagePropertiesOf200Signals)->Unit(benchmark::kMillisecond);

} // namespace
