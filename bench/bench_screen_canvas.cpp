// One frame of the screen canvas without its window (release build, one core), on the 800 x 480
// page of 60 gauges: the whole page rendered into its screen image, the pixels turned into the
// bitmap the paint draws, and the outlines and handles of three selected gauges at 250 %. Goal:
// under 6 ms, so that a redraw leaves more than half of a 60-frames-per-second frame (16.7 ms)
// for the paint itself. And the outline polygons and the handle layout of all 60 gauges selected,
// under 0.1 ms. Needs a display for the bitmap (run it under xvfb-run).
#include "bench_toolkit.h"

#include "support/test_gaugegridpage.h"

#include "gauges/setup_gaugeselection.h"
#include "screens/setup_screengraphics.h"
#include "screens/setup_screenimage.h"

#include "gui/layout/kelm_gui_viewtransform.h"

#include <benchmark/benchmark.h>

#include <wx/bitmap.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace {

using namespace kelm::gui::wx;

const ViewTransform Zoom250{2.5, 30, 30};

wxRect rectOf(const GaugeRect& rect)
{
    return {rect.position.x, rect.position.y, rect.size.width, rect.size.height};
}

// The polygons of every selected gauge and the handles around the selection's box, as the
// canvas computes them for a paint; answers the number of points, so that nothing is left out.
std::size_t outlinesAndHandles(const GaugeSelection& selection, std::int32_t offset, ResizeHandles& handles)
{
    std::size_t points = 0;
    for (const std::shared_ptr<Gauge>& gauge : selection.members()) {
        wxRect rect = pageToPaint(rectOf(gauge->rectangle()), Zoom250);
        points += selectionOutlinePolygon(rect.Inflate(1), offset).size();
    }
    wxRect frame = pageToPaint(rectOf(selection.box()), Zoom250);
    handles.update(frame.Inflate(ResizeHandles::FrameGrow), ResizeHandles::handleSize(100));
    return points;
}

void selectCells(GaugeSelection& selection, const setuptest::GaugeGridPage& page, int count)
{
    selection.clear();
    for (int cell = 0; cell < count; ++cell)
        selection.select(page.gauge(cell));
}

void CanvasFrameOfA60GaugePage(benchmark::State& state)
{
    if (!benchsupport::toolkitReadyOrSkip(state))
        return;
    setuptest::GaugeGridPage page;
    if (!page.ok()) {
        state.SkipWithError("the page was not built");
        return;
    }
    page.detachHistory();
    const std::shared_ptr<GaugeSelection> selection = page.page->gaugeModel()->selection();
    selectCells(*selection, page, 3);
    const std::shared_ptr<ScreenGraphics> graphics = screenGraphicsOf(*page.model);
    ScreenImage image(*graphics);
    image.resize(page.model->displayDefinition());
    image.renderer().setHideOverlay(false);
    ResizeHandles handles;
    std::int32_t offset = 0;
    for (auto _ : state) {
        image.invalidate();
        image.render(*page.page);
        const wxBitmap bitmap(image.bitmap().toImage(), 24);
        benchmark::DoNotOptimize(bitmap.GetWidth());
        benchmark::DoNotOptimize(outlinesAndHandles(*selection, offset++, handles));
    }
    state.counters["gauges"] = page.page->gaugeModel()->root().childCount();
    state.counters["selected"] = static_cast<double>(selection->size());
}
BENCHMARK(CanvasFrameOfA60GaugePage)->Unit(benchmark::kMillisecond);

void OutlinesAndHandlesOf60SelectedGauges(benchmark::State& state)
{
    setuptest::GaugeGridPage page;
    if (!page.ok()) {
        state.SkipWithError("the page was not built");
        return;
    }
    page.detachHistory();
    const std::shared_ptr<GaugeSelection> selection = page.page->gaugeModel()->selection();
    selectCells(*selection, page, setuptest::GaugeGridPage::Columns * setuptest::GaugeGridPage::Rows);
    ResizeHandles handles;
    std::int32_t offset = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(outlinesAndHandles(*selection, offset++, handles));
    state.counters["selected"] = static_cast<double>(selection->size());
}
BENCHMARK(OutlinesAndHandlesOf60SelectedGauges)->Unit(benchmark::kMicrosecond);

} // namespace
