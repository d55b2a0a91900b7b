// The screen editor's arithmetic (release build, on a display):
// - one control-wheel zoom step on the 800 x 480 page of 60 gauges: the new zoom and the scroll
//   that keeps the pointer's page point, the centring and virtual size, and the re-render of the
//   page into the bitmap the canvas paints, without the paint itself. Goal: under 8 ms, so that
//   the zoom follows the wheel at 60 frames per second (16.7 ms a frame) with room for the paint;
// - one page card of a grid that lists pages, for a page whose picture is made already. Goal:
//   under 0.05 ms, so that scrolling a list of 100 cards costs under 5 ms.
#include "bench_toolkit.h"

#include "editor/screens_screenpreviewcellrenderer.h"
#include "view/screens_editorrules.h"

#include "support/test_gaugegridpage.h"

#include "screens/setup_screengraphics.h"
#include "screens/setup_screenimage.h"
#include "screens/setup_screenpreviewmodel.h"

#include "gui/grid/kelm_gui_wx_reflowgrid.h"
#include "gui/layout/kelm_gui_viewtransform.h"

#include <benchmark/benchmark.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <algorithm>

namespace {

namespace gui = kelm::gui::wx;

void ScreenEditorWheelZoomStepOf60GaugePage(benchmark::State& state)
{
    if (!benchsupport::toolkitReadyOrSkip(state))
        return;
    setuptest::GaugeGridPage page;
    if (!page.ok()) {
        state.SkipWithError("the page was not built");
        return;
    }
    page.detachHistory();
    const std::shared_ptr<ScreenGraphics> graphics = screenGraphicsOf(*page.model);
    ScreenImage image(*graphics);
    image.resize(page.model->displayDefinition());
    image.renderer().setHideOverlay(false);
    const wxSize pageSize(800, 480);
    WheelZoomView view{pageSize, wxSize(1000, 640), wxPoint(0, 0), wxSize(16, 16), gui::ViewTransform{1.5, 0, 0}};
    int notches = 1;
    for (auto _ : state) {
        const WheelZoomStep step = wheelZoomStep(view, wxPoint(500, 320), notches);
        const double scale = step.percent / 100.0;
        const wxPoint offset = centredPageOffset(view.client, pageSize, scale);
        benchmark::DoNotOptimize(zoomedPageSize(pageSize, scale));
        view.transform = gui::ViewTransform{scale, static_cast<double>(offset.x), static_cast<double>(offset.y)};
        view.viewStart = wxPoint(std::max(step.viewStart.x, 0), std::max(step.viewStart.y, 0));
        image.invalidate();
        image.render(*page.page);
        const wxBitmap bitmap(image.bitmap().toImage(), 24);
        benchmark::DoNotOptimize(bitmap.GetWidth());
        // In and out in turn: the zoom stays between 150 % and 165 %.
        notches = -notches;
    }
    state.counters["gauges"] = page.page->gaugeModel()->root().childCount();
    state.counters["goal_ms"] = 8.0;
}
BENCHMARK(ScreenEditorWheelZoomStepOf60GaugePage)->Unit(benchmark::kMillisecond);

void ScreenPreviewCardOfAnUnchangedPage(benchmark::State& state)
{
    if (!benchsupport::toolkitReadyOrSkip(state))
        return;
    setuptest::GaugeGridPage page;
    if (!page.ok()) {
        state.SkipWithError("the page was not built");
        return;
    }
    page.detachHistory();
    ScreenPreviewModel model;
    model.setSetup(page.model);
    auto* const frame = new wxFrame(nullptr, wxID_ANY, L"cards");
    auto* const grid = new gui::ReflowGrid(frame);
    grid->setModel(&model);
    const kelm::RCPtr<ScreenPreviewCellRenderer> renderer = kelm::makeRC<ScreenPreviewCellRenderer>(model);
    const int row = model.rowOfPage(setuptest::GaugeGridPage::PageNumber);
    const wxSize cell(240, 150);
    wxBitmap target(cell.x, cell.y, 24);
    {
        wxMemoryDC dc(target);
        dc.SetFont(grid->GetFont());
        for (auto _ : state) {
            gui::GridCellRenderInfo info(*grid, dc, wxRect(wxPoint(0, 0), cell), row, 0, 0);
            benchmark::DoNotOptimize(renderer->paintCell(row, info));
        }
    }
    state.counters["goal_ms"] = 0.05;
    grid->setModel(nullptr);
    frame->Destroy();
    model.setSetup(nullptr);
}
BENCHMARK(ScreenPreviewCardOfAnUnchangedPage)->Unit(benchmark::kMicrosecond);

} // namespace
