// The Design page (release build, on a display):
// - dragging one gauge on the 800 x 480 page of 60 gauges with the whole page shown: the gauge
//   tree and the property form beside the canvas follow the selection and the moved gauge's
//   position. 300 steps of one page pixel, each with the window's update and a turn of the
//   toolkit's loop. Goal: a median step under 8 ms and a 95th percentile under 16.7 ms (one
//   frame at 60 frames per second). The same steps on the canvas alone are measured first;
//   tree_and_form_ms is the median the page's other parts add;
// - the first show of the page on a setup of 20 pages of 60 gauges each, page 1 shown: from
//   making the page to the end of its first paint, as choosing "Design" in the sidebar does.
//   Goal: under 300 ms, the time the start-up benchmark holds the main frame's show to.
#include "bench_toolkit.h"

#include "canvas/screens_screenpanel.h"
#include "tab/screens_screenstabpanel.h"

#include "support/test_gaugegridpage.h"

#include "gauges/setup_gaugeselection.h"

#include "gui/dragdrop/kelm_gui_wx_dragdrop.h"
#include "gui/layout/kelm_gui_viewtransform.h"

#include <benchmark/benchmark.h>

#include <wx/frame.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace {

constexpr int Steps = 300;
constexpr double FrameBudgetMs = 1000.0 / 60.0;
constexpr int PageCount = 20;

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double percentile95(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * 95 / 100)];
}

// 300 drag steps of the selected gauge on canvas; the step times in milliseconds. The gauge goes
// back where it was.
std::vector<double> dragSteps(ScreenPanel& canvas, Gauge& dragged)
{
    const kelm::gui::wx::ViewTransform t = canvas.transform();
    const auto screenOf = [&](double x, double y) {
        return canvas.ClientToScreen(
            wxPoint(static_cast<int>(x * t.scale + t.offsetX), static_cast<int>(y * t.scale + t.offsetY)));
    };
    const GaugeRect start = dragged.rectangle();
    const double px = start.position.x + 10;
    const double py = start.position.y + 10;
    std::vector<double> steps;
    steps.reserve(Steps);
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetPosition(canvas.ScreenToClient(screenOf(px, py)));
    press.SetEventObject(&canvas);
    canvas.GetEventHandler()->ProcessEvent(press);
    kelm::gui::wx::DragInfo info;
    info.button = 1;
    info.start = screenOf(px, py);
    info.point = info.start;
    canvas.beginDrag(info);
    for (int i = 1; i <= Steps; ++i) {
        info.point = screenOf(px + i, py + i);
        const auto before = std::chrono::steady_clock::now();
        canvas.dragMoved(info);
        canvas.GetParent()->Update();
        wxTheApp->Yield(true);
        const auto after = std::chrono::steady_clock::now();
        steps.push_back(std::chrono::duration<double, std::milli>(after - before).count());
    }
    kelm::gui::wx::endDragDrop(true);
    if (dragged.rectangle() != start)
        dragged.setRectangle(start);
    return steps;
}

void selectOnly(ScreenPanel& canvas, const std::shared_ptr<Gauge>& gauge)
{
    GaugeSelection::ChangeScope scope(*canvas.selection());
    canvas.selection()->clear();
    canvas.selection()->select(gauge);
    scope.end();
}

void DesignPageDragOf60Gauges(benchmark::State& state)
{
    if (!benchsupport::toolkitReady()) {
        state.SkipWithError("no display");
        return;
    }
    setuptest::GaugeGridPage page;
    if (!page.ok()) {
        state.SkipWithError("the page was not built");
        return;
    }
    page.detachHistory();
    auto* const frame = new wxFrame(nullptr, wxID_ANY, L"design", wxPoint(0, 0));
    frame->SetClientSize(wxSize(1600, 1000));
    frame->Show();
    wxTheApp->SetTopWindow(frame);
    benchsupport::runPostedUntil([frame] { return frame->IsShownOnScreen(); });
    const std::shared_ptr<Gauge> dragged = page.gauge(11);

    // The canvas alone first.
    auto* const alone = new ScreenPanel(frame);
    alone->SetSize(wxSize(1000, 700));
    alone->setSetup(page.model);
    alone->setPage(setuptest::GaugeGridPage::PageNumber);
    alone->setZoom(1.0);
    alone->setSnapSetting(false, 1);
    selectOnly(*alone, dragged);
    alone->Update();
    const std::vector<double> canvasSteps = dragSteps(*alone, *dragged);
    alone->setSetup(nullptr);
    alone->Destroy();
    benchsupport::runPostedUntil([] { return true; });

    auto* const tab = new ScreensTabPanel(frame);
    tab->SetSize(frame->GetClientSize());
    tab->setSetup(page.model);
    tab->switchPage(setuptest::GaugeGridPage::PageNumber);
    tab->Layout();
    tab->canvas().setZoom(1.0);
    tab->canvas().setSnapSetting(false, 1);
    selectOnly(tab->canvas(), dragged);
    tab->Update();
    std::vector<double> steps;
    for (auto _ : state)
        steps = dragSteps(tab->canvas(), *dragged);
    state.counters["median_ms"] = median(steps);
    state.counters["p95_ms"] = percentile95(steps);
    state.counters["canvas_median_ms"] = median(canvasSteps);
    state.counters["tree_and_form_ms"] = median(steps) - median(canvasSteps);
    state.counters["frame_budget_ms"] = FrameBudgetMs;
    tab->setSetup(nullptr);
    frame->Destroy();
    benchsupport::runPostedUntil([] { return true; });
}
BENCHMARK(DesignPageDragOf60Gauges)->Iterations(1)->Unit(benchmark::kMillisecond);

// The grid page's setup with pages 1 … 20 holding the 60 gauges each.
void fillPages(setuptest::GaugeGridPage& page)
{
    page.definition().nScreens = 32;
    const std::uint16_t kinds[] = {ValueGauge::TypeCode, HTBarGauge::TypeCode, NeedleGauge::NeedleCode,
                                   WarningGauge::TypeCode, TextGauge::TypeCode};
    for (int number = 1; number <= PageCount; ++number) {
        std::shared_ptr<ScreenPage> shown = page.screen->screenPage(static_cast<std::uint16_t>(number));
        if (!shown) {
            page.screen->createPage(*page.model, number);
            page.screen->loadPages();
            shown = page.screen->screenPage(static_cast<std::uint16_t>(number));
        }
        if (!shown || shown->gaugeModel() == nullptr)
            continue;
        for (int i = shown->gaugeModel()->root().childCount(); i < 60; ++i) {
            const int cell = setuptest::GaugeGridPage::Cell;
            const GaugeRect rect{{i % 10 * cell + 4, i / 10 * cell + 4}, {cell - 8, cell - 8}};
            shown->gaugeModel()->addGauge(kinds[i % std::size(kinds)], rect);
        }
    }
}

void DesignPageFirstShowOf20Pages(benchmark::State& state)
{
    if (!benchsupport::toolkitReady()) {
        state.SkipWithError("no display");
        return;
    }
    setuptest::GaugeGridPage page;
    if (!page.ok()) {
        state.SkipWithError("the page was not built");
        return;
    }
    page.detachHistory();
    fillPages(page);
    auto* const frame = new wxFrame(nullptr, wxID_ANY, L"design", wxPoint(0, 0));
    frame->SetClientSize(wxSize(1600, 1000));
    frame->Show();
    wxTheApp->SetTopWindow(frame);
    benchsupport::runPostedUntil([frame] { return frame->IsShownOnScreen(); });
    for (auto _ : state) {
        bool painted = false;
        const auto before = std::chrono::steady_clock::now();
        auto* const tab = new ScreensTabPanel(frame);
        tab->canvas().Bind(wxEVT_PAINT, [&painted](wxPaintEvent& event) {
            painted = true;
            event.Skip();
        });
        tab->SetSize(frame->GetClientSize());
        tab->setSetup(page.model);
        tab->switchPage(1);
        tab->Layout();
        tab->Update();
        benchsupport::runPostedUntil([&painted] { return painted; });
        const auto after = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(after - before).count());
        tab->setSetup(nullptr);
        tab->Destroy();
        benchsupport::runPostedUntil([] { return true; });
    }
    state.counters["pages"] = static_cast<double>(page.screen->pageNumbers().size());
    state.counters["goal_ms"] = 300.0;
    frame->Destroy();
    benchsupport::runPostedUntil([] { return true; });
}
BENCHMARK(DesignPageFirstShowOf20Pages)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
