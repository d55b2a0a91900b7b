// The graphics work of the export and the gauges: dithering a display-sized picture to
// RGB565, rendering a rescaled graphic, and stepping through the frames of an animated GIF.
#include "graphics/setup_animatedgif.h"
#include "graphics/setup_graphicresize.h"
#include "graphics/setup_rgb565.h"

#include "graphics/test_animatedgif.h"

#include <benchmark/benchmark.h>

#include <wx/bitmap.h>
#include <wx/image.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// A diagonal colour gradient with noise of up to +-16 a channel, the same on every run.
wxImage noisyGradient(int width, int height)
{
    wxImage image(width, height, false);
    std::minstd_rand noise(7);
    std::uniform_int_distribution<int> offset(-16, 16);
    unsigned char* rgb = image.GetData();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int base[3] = {x * 255 / width, y * 255 / height, (x + y) * 255 / (width + height)};
            for (int c = 0; c < 3; ++c)
                *rgb++ = static_cast<unsigned char>(std::clamp(base[c] + offset(noise), 0, 255));
        }
    }
    return image;
}

void DitherToRgb565(benchmark::State& state)
{
    const wxImage image = noisyGradient(800, 480);
    for (auto _ : state)
        benchmark::DoNotOptimize(toRgb565Dithered(image));
    state.SetItemsProcessed(state.iterations() * 800 * 480);
}
BENCHMARK(DitherToRgb565)->Unit(benchmark::kMillisecond);

void RenderResizedGraphic(benchmark::State& state)
{
    const wxBitmap source(noisyGradient(1600, 960), 24);
    GraphicResizeSettings settings;
    settings.width = 800;
    settings.height = 480;
    for (auto _ : state)
        benchmark::DoNotOptimize(settings.render(source));
    state.SetItemsProcessed(state.iterations() * 800 * 480);
}
BENCHMARK(RenderResizedGraphic)->Unit(benchmark::kMillisecond);

// Sixty frames of 320 x 240, each a moving band of colour over the one before.
std::vector<std::uint8_t> sixtyFrames()
{
    std::vector<giftest::Colour> colours;
    for (int i = 0; i < 256; ++i)
        colours.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 7)});
    std::vector<giftest::Frame> frames;
    frames.push_back(giftest::filledFrame(0, 0, 320, 240, 0, giftest::Control{4}));
    for (int i = 1; i < 60; ++i) {
        giftest::Frame band = giftest::filledFrame(i * 4, 0, 80, 240, 0, giftest::Control{4});
        for (std::size_t p = 0; p < band.indexes.size(); ++p)
            band.indexes[p] = static_cast<std::uint8_t>((p + static_cast<std::size_t>(i) * 13) % 256);
        frames.push_back(band);
    }
    return giftest::writeGif(320, 240, colours, frames);
}

void WalkAnimatedGifFrames(benchmark::State& state)
{
    std::vector<std::uint8_t> bytes = sixtyFrames();
    AnimatedGif gif;
    if (!gif.load(bytes)) {
        state.SkipWithError("the animation did not load");
        return;
    }
    for (auto _ : state) {
        for (int frame = 0; frame < 60; ++frame)
            benchmark::DoNotOptimize(gif.frameBitmap(frame));
        benchmark::DoNotOptimize(gif.frameBitmap(0));
    }
    state.SetItemsProcessed(state.iterations() * 61);
}
BENCHMARK(WalkAnimatedGifFrames)->Unit(benchmark::kMillisecond);

} // namespace
