// The CAN transmit page. Goals (release build, on the display): the idle refresh after an
// outside change on a port of 200 messages with 16 signals each (rebuild of the rows, model
// reset, signal group, layout message and one paint of the message view) under 30 ms; the GPS
// module presets added to a port under 20 ms.
#include "bench_toolkit.h"

#include "layout/can_messageview.h"
#include "transmit/can_gpspresets.h"
#include "transmit/can_transmittab.h"

#include "can/setup_cantransmit.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"

#include <benchmark/benchmark.h>

#include <wx/bitmap.h>
#include <wx/frame.h>

#include <memory>
#include <string>

namespace {

constexpr int Messages = 200;
constexpr int SignalsPerMessage = 16;

void addPorts(SetupModel& setup)
{
    const kelm::RCPtr<SetupGroup> ports = setup.setupItem()->childGroup(TID_CONNECTION, true);
    while (ports->size() < 2)
        ports->insertAt(ports->size());
}

void BM_TransmitPageIdleRefresh(benchmark::State& state)
{
    if (!benchsupport::toolkitReady()) {
        state.SkipWithError("skipped: no display, or no application object of the toolkit");
        return;
    }
    installUnifiedChannelModelCompanion();
    const std::shared_ptr<SetupModel> setup = newSetupModel(21);
    CanTransmitMsg first;
    {
        const kelm::SetupUndoScope scope(*setup, kelm::String(L"bench"));
        addPorts(*setup);
        for (int m = 0; m < Messages; ++m) {
            const CanTransmitMsg message = createCanTransmitMessage(*setup, CanTransmitMsg(), 0);
            for (int s = 0; s < SignalsPerMessage; ++s)
                createCanTransmitSignal(message, -1);
            if (m == 0)
                first = message;
        }
    }
    setup->flushNodeEvents();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "transmit");
    auto* tab = new CanTransmitTab(frame);
    frame->SetClientSize(1500, 800);
    tab->SetSize(1500, 800);
    tab->setSetup(setup);
    tab->selectMessage(first);
    wxBitmap bitmap(600, 400, 24);
    bool renamed = false;
    for (auto _ : state) {
        // An outside change of the list: a message renamed back and forth under its own step.
        setCanTransmitMessageName(first, kelm::String(renamed ? L"Renamed" : L"Again"));
        renamed = !renamed;
        setup->flushNodeEvents();
        tab->refresh();
        tab->messageView()->draw(bitmap, bitmap.GetSize());
    }
    tab->setSetup(nullptr);
    frame->Destroy();
}
BENCHMARK(BM_TransmitPageIdleRefresh)->Unit(benchmark::kMillisecond);

void BM_GpsPresetsAdded(benchmark::State& state)
{
    if (!benchsupport::toolkitReady()) {
        state.SkipWithError("skipped: no display, or no application object of the toolkit");
        return;
    }
    installUnifiedChannelModelCompanion();
    const std::shared_ptr<SetupModel> setup = newSetupModel(8);
    {
        const kelm::SetupUndoScope scope(*setup, kelm::String(L"bench"));
        addPorts(*setup);
    }
    setup->flushNodeEvents();
    int port = 0;
    for (auto _ : state) {
        // A fresh port name each pass, so that no name clashes.
        const GpsPresetResult result =
            addGpsPresets(*setup, port % 2, kelm::String(L"Port %0").arg(port % 2 + 1), [](const std::string&) { return false; });
        benchmark::DoNotOptimize(result.messages.size());
        ++port;
        state.PauseTiming();
        for (const CanTransmitMsg& message : result.messages)
            removeCanTransmitMessage(message);
        setup->flushNodeEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GpsPresetsAdded)->Unit(benchmark::kMillisecond);

} // namespace
