// The CAN pages' views. Goals (release build): one paint of the message view, 64 rows and
// 200 signals on an 800 × 1200 canvas, under 15 ms (each redraw while the user scrolls or
// zooms); a reset of the receive grid's model with the display texts of every cell of 2 000
// signals under 20 ms (the receive page's refresh after each edit). Both need the display.
#include "bench_toolkit.h"

#include "layout/can_messageview.h"
#include "receive/can_signalsmodel.h"

#include "sdb_database.h"

#include "can/setup_cansetupsignal.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include <benchmark/benchmark.h>

#include <wx/bitmap.h>
#include <wx/frame.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int ViewSignals = 200;
constexpr int GridRows = 2000;

void BM_MessageViewPaint(benchmark::State& state)
{
    if (!benchsupport::toolkitReady()) {
        state.SkipWithError("skipped: no display, or no application object of the toolkit");
        return;
    }
    // A CAN FD message whose signals overlap one another across its 64 bytes.
    sdb::dbc::Database db;
    sdb::dbc::Message& message = db.addNetwork().addMessage();
    message.setFrameFormat("StandardCAN_FD");
    message.setDlc(64);
    for (int i = 0; i < ViewSignals; ++i) {
        sdb::dbc::SignalInfo info;
        info.name = "Signal " + std::to_string(i);
        info.startBit = static_cast<std::uint16_t>((i * 37) % 500);
        info.length = static_cast<std::uint16_t>(1 + (i * 7) % 32);
        info.bigEndian = i % 2 == 1;
        message.addSignal().setInfo(info);
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, "message view");
    auto* view = new CanMessageView(frame);
    frame->SetClientSize(800, 1200);
    view->SetSize(800, 1200);
    view->setMessage(&message);
    view->setSelectedSignal(&message.signalAt(ViewSignals / 2));
    const wxSize size = view->GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    for (auto _ : state) {
        view->draw(bitmap, size);
        benchmark::DoNotOptimize(view->layout().cell(0, 1));
    }
    view->clear();
    frame->Destroy();
}
BENCHMARK(BM_MessageViewPaint)->Unit(benchmark::kMillisecond);

void BM_SignalsModelResetWithEveryText(benchmark::State& state)
{
    if (!benchsupport::toolkitReady()) {
        state.SkipWithError("skipped: no display, or no application object of the toolkit");
        return;
    }
    installUnifiedChannelModelCompanion();
    const std::shared_ptr<SetupModel> setup = newSetupModel(21);
    std::vector<CanSetupSignal> signals;
    signals.reserve(GridRows);
    {
        CanSetupSignal::CreationRun run;
        for (int i = 0; i < GridRows; ++i) {
            CanSetupSignal signal = CanSetupSignal::createNamed(*setup, CanSetupSignal(), 0, run);
            signal.setCanId(static_cast<std::uint32_t>(0x100 + i / 8));
            signal.setStartBit(static_cast<std::uint16_t>((i % 8) * 8));
            signals.push_back(signal);
        }
        setup->flushNodeEvents();
    }
    CanSignalsModel model;
    model.setPortKind(CanSignalsModel::CanFdPort);
    model.traits().canIdFlags = 0;
    model.rows() = signals;
    const int columns = model.columnCount(kelm::ModelIndex::invalid());
    std::size_t characters = 0;
    for (auto _ : state) {
        model.emitReset();
        for (int row = 0; row < GridRows; ++row)
            for (int column = 0; column < columns; ++column)
                characters +=
                    model.displayText(model.index(row, column, kelm::ModelIndex::invalid()), kelm::ValueRole::DisplayText)
                        .length();
    }
    benchmark::DoNotOptimize(characters);
    state.counters["cells"] = static_cast<double>(GridRows) * columns;
    model.rows().clear();
    signals.clear();
}
BENCHMARK(BM_SignalsModelResetWithEveryText)->Unit(benchmark::kMillisecond);

} // namespace
