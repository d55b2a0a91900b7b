// Dragging a gauge on the screen canvas (release build, on a display): a frame showing the
// canvas over the 800 x 480 page of 60 gauges, one gauge selected, and 300 drag steps of one
// page pixel on each axis through the canvas's drag handler, each followed by the window's
// update and a turn of the toolkit's loop (GTK paints only there), so that a step holds the
// storage write, the re-render and the paint.
// Goal: a median step under 8 ms and a 95th percentile under 16.7 ms (one frame at 60 frames
// per second), at 100 %, at 250 % and fitted into a 1600 x 1000 frame. The step times are the
// counters median_ms and p95_ms; frame_budget_ms is the budget they are held to.
#include "bench_toolkit.h"

#include "canvas/screens_screenpanel.h"

#include "support/test_gaugegridpage.h"

#include "gauges/setup_gaugeselection.h"

#include "gui/dragdrop/kelm_gui_wx_dragdrop.h"
#include "gui/layout/kelm_gui_viewtransform.h"

#include <benchmark/benchmark.h>

#include <wx/frame.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

constexpr int Steps = 300;
constexpr double FrameBudgetMs = 1000.0 / 60.0;

enum Mode
{
    Zoom100 = 0,
    Zoom250 = 1,
    Fitted = 2,
};

void ScreenCanvasDragOf60Gauges(benchmark::State& state)
{
    if (!benchsupport::toolkitReadyOrSkip(state))
        return;
    const auto mode = static_cast<Mode>(state.range(0));
    setuptest::GaugeGridPage page;
    if (!page.ok()) {
        state.SkipWithError("the page was not built");
        return;
    }
    page.detachHistory();
    const wxSize client = mode == Fitted ? wxSize(1600, 1000) : wxSize(1000, 700);
    auto* const frame = new wxFrame(nullptr, wxID_ANY, L"drag", wxPoint(0, 0));
    frame->SetClientSize(client);
    auto* const canvas = new ScreenPanel(frame);
    canvas->SetSize(client);
    frame->Show();
    wxTheApp->SetTopWindow(frame);
    benchsupport::runPostedUntil([canvas] { return canvas->IsShownOnScreen(); });
    canvas->setSetup(page.model);
    canvas->setPage(setuptest::GaugeGridPage::PageNumber);
    if (mode == Fitted)
        canvas->setFitMode(true);
    else
        canvas->setZoom(mode == Zoom250 ? 2.5 : 1.0);
    canvas->setSnapSetting(false, 1);
    // A gauge of the second row, so that 300 steps down and to the right stay on the page.
    const std::shared_ptr<Gauge> dragged = page.gauge(11);
    {
        GaugeSelection::ChangeScope scope(*canvas->selection());
        canvas->selection()->select(dragged);
        scope.end();
    }
    canvas->Update();

    const kelm::gui::wx::ViewTransform t = canvas->transform();
    const auto screenOf = [&](double x, double y) {
        return canvas->ClientToScreen(wxPoint(static_cast<int>(x * t.scale + t.offsetX),
                                              static_cast<int>(y * t.scale + t.offsetY)));
    };
    const GaugeRect start = dragged->rectangle();
    const double px = start.position.x + 10;
    const double py = start.position.y + 10;

    std::vector<double> steps;
    steps.reserve(Steps);
    int rendered = 0;
    int moved = 0;
    for (auto _ : state) {
        steps.clear();
        rendered = 0;
        // The press decides the drag is a move; the steps then go straight to the handler.
        wxMouseEvent press(wxEVT_LEFT_DOWN);
        press.SetPosition(canvas->ScreenToClient(screenOf(px, py)));
        press.SetEventObject(canvas);
        canvas->GetEventHandler()->ProcessEvent(press);
        kelm::gui::wx::DragInfo info;
        info.button = 1;
        info.start = screenOf(px, py);
        info.point = info.start;
        canvas->beginDrag(info);
        for (int i = 1; i <= Steps; ++i) {
            info.point = screenOf(px + i, py + i);
            const wxObjectRefData* const shown = canvas->pageBitmap().GetRefData();
            const auto before = std::chrono::steady_clock::now();
            canvas->dragMoved(info);
            canvas->Update();
            // GTK paints from its own loop (its frame clock): the update only asks for the
            // paint, which the loop's turn then carries out.
            wxTheApp->Yield(true);
            const auto after = std::chrono::steady_clock::now();
            rendered += canvas->pageBitmap().GetRefData() != shown ? 1 : 0;
            steps.push_back(std::chrono::duration<double, std::milli>(after - before).count());
        }
        moved = dragged->rectangle().position.x - start.position.x;
        // Cancelled: the gauge goes back for the next repetition.
        kelm::gui::wx::endDragDrop(true);
        if (kelm::gui::wx::DragEventHandler::instance().handler() == nullptr && dragged->rectangle() != start)
            dragged->setRectangle(start);
    }
    std::sort(steps.begin(), steps.end());
    if (!steps.empty()) {
        state.counters["median_ms"] = steps[steps.size() / 2];
        state.counters["p95_ms"] = steps[std::min(steps.size() - 1, steps.size() * 95 / 100)];
        state.counters["frame_budget_ms"] = FrameBudgetMs;
        // What the steps did: the pixels the gauge went and the steps that rendered the page.
        state.counters["moved_px"] = moved;
        state.counters["rendered_steps"] = rendered;
    }
    canvas->setSetup(nullptr);
    frame->Destroy();
    benchsupport::runPostedUntil([] { return true; });
}

} // namespace

BENCHMARK(ScreenCanvasDragOf60Gauges)
    ->ArgName("mode")
    ->Arg(Zoom100)
    ->Arg(Zoom250)
    ->Arg(Fitted)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
