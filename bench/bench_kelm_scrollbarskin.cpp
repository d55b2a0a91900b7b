// Scroll-bar skin geometry and hit testing as a grid of 100 000 rows uses it on every mouse
// motion: a range of 10 million pixels on a 1 000-pixel track. Plain arithmetic, no display.

#include "gui/layout/kelm_gui_wx_scrollbarskin.h"

#include <benchmark/benchmark.h>

namespace {

using kelm::gui::wx::ScrollBarPart;
using kelm::gui::wx::ScrollBarSkin;

constexpr int Range = 10'000'000;
constexpr int Track = 1000;
constexpr int Thickness = 17;
constexpr int Page = 20'000;

ScrollBarSkin gridSkin()
{
    ScrollBarSkin skin;
    skin.rect = wxRect(0, 0, Thickness, Track + 2 * Thickness);
    skin.orientation = ScrollBarSkin::Vertical;
    skin.minimum = 0;
    skin.maximum = Range - 1;
    skin.page = Page;
    return skin;
}

void BM_ScrollBarSkinThumbRect(benchmark::State& state)
{
    ScrollBarSkin skin = gridSkin();
    int position = 0;
    for (auto _ : state) {
        skin.position = position;
        benchmark::DoNotOptimize(skin.thumbRect());
        position = (position + 9973) % (Range - Page);
    }
}
BENCHMARK(BM_ScrollBarSkinThumbRect);

void BM_ScrollBarSkinPartAt(benchmark::State& state)
{
    ScrollBarSkin skin = gridSkin();
    skin.position = Range / 3;
    int coordinate = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(skin.partAt(coordinate));
        coordinate = (coordinate + 7) % (Track + 2 * Thickness);
    }
}
BENCHMARK(BM_ScrollBarSkinPartAt);

// One thumb-drag motion: the pixel limit, the position of the pixel, and the thumb to draw.
void BM_ScrollBarSkinDragStep(benchmark::State& state)
{
    ScrollBarSkin skin = gridSkin();
    skin.thumbDragged = true;
    int pixel = 0;
    for (auto _ : state) {
        const int last = skin.posToPixel(skin.maximum - skin.page + 1);
        skin.thumbPixel = pixel < last ? pixel : last;
        skin.position = skin.pixelToPos(skin.thumbPixel);
        benchmark::DoNotOptimize(skin.thumbRect());
        pixel = (pixel + 3) % Track;
    }
}
BENCHMARK(BM_ScrollBarSkinDragStep);

} // namespace
