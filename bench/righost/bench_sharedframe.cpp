// One frame from the plug-in to the designer through the shared frame memory: the plug-in
// writes a 1280 x 720 frame into the buffer lcd_get_frame_buffer answers, lcd_present makes
// the panel opaque and swaps under the lock, and the designer's reader copies the front buffer
// through a mapping of its own. Goal: under 2 ms per frame (release build, one core).
#include "frame/righost_sharedframememory.h"

#include "simlink_framememory.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

void BM_SharedFrameToDesigner(benchmark::State& state)
{
    constexpr std::uint32_t Width = 1280;
    constexpr std::uint32_t Height = 720;
    righost::SharedFrameMemory memory;
    memory.create(righost::FrameSetup{Width, Height, {0, 0, Width, Height}, {}});
    SharedFrameReader reader(memory.name());
    SharedFrame frame;
    std::uint32_t shade = 0;
    for (auto _ : state) {
        std::uint32_t stride = 0;
        std::uint32_t* pixels = memory.lcd_get_frame_buffer(&stride);
        for (std::uint32_t y = 0; y < Height; ++y) {
            std::uint32_t* row = pixels + std::size_t{y} * stride;
            for (std::uint32_t x = 0; x < Width; ++x)
                row[x] = shade + x;
        }
        memory.lcd_present();
        if (reader.copyFrame(frame) != SharedFrameReader::Result::Copied)
            state.SkipWithError("the designer's copy failed");
        benchmark::DoNotOptimize(frame.pixels.data());
        ++shade;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * std::int64_t{Width} * Height * 4);
}
BENCHMARK(BM_SharedFrameToDesigner)->Unit(benchmark::kMillisecond);

} // namespace
