// The shadow's pixel work without a display: the blur of a popup-sized image, the template a
// style builds once (size 16, as a popup's at 96 dpi) and the nine-slice plan of one draw.

#include "gui/paint/kelm_gui_wx_pixelimage.h"
#include "gui/popups/kelm_gui_wx_shadowframe.h"

#include <benchmark/benchmark.h>

namespace {

using namespace kelm::gui::wx;

void BM_PixelImageBlur(benchmark::State& state)
{
    const int radius = static_cast<int>(state.range(0));
    PixelImage image(232, 132);
    for (auto _ : state)
    {
        state.PauseTiming();
        image.clear(0);
        image.fillRect(16, 16, 216, 116, PixelImage::argb(255, 0, 0, 0));
        state.ResumeTiming();
        image.blur(radius, radius);
        benchmark::DoNotOptimize(image.pixels().data());
    }
    state.SetItemsProcessed(state.iterations() * 232 * 132);
}
BENCHMARK(BM_PixelImageBlur)->Arg(1)->Arg(16)->Arg(200);

void BM_ShadowTemplate(benchmark::State& state)
{
    for (auto _ : state)
    {
        PixelImage image = shadowTemplate(static_cast<int>(state.range(0)), 1.0);
        benchmark::DoNotOptimize(image.pixels().data());
    }
}
BENCHMARK(BM_ShadowTemplate)->Arg(8)->Arg(16)->Arg(32);

void BM_NineSlicePlan(benchmark::State& state)
{
    for (auto _ : state)
    {
        auto cells = nineSlicePlan(wxRect(16, 16, 200, 100), 16);
        benchmark::DoNotOptimize(cells.data());
    }
}
BENCHMARK(BM_NineSlicePlan);

} // namespace
