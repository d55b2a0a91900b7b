// Building a bitmap font for the display: DejaVu Sans 24 px rendered into its glyph sheet,
// cut into ink and packed, written and compressed, as the export does once per distinct font.
// Monochrome is the display's usual rendering, grey the one of ClearType faces.
#include "fonts/setup_bitmapfontbuilder.h"
#include "fonts/setup_fontcodepage.h"
#include "fonts/setup_nativefont.h"

#include "data/kelm_gaugefont.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

void BitmapFontBuild(benchmark::State& state)
{
    const auto quality = static_cast<std::uint8_t>(state.range(0));
    const kelm::GaugeFont font(L"DejaVu Sans", 24);
    // A setup with a few accented letters and the euro sign: base 1252, every high byte used.
    const FontCodePageTable table = buildTextCodePage("\xE2\x82\xAC \xC3\xA9 \xC3\xBC \xC3\x9F");
    NativeFontResolver resolver;
    if (!NativeFont(resolver, makeLogFont(font.name, font.size, font.style, quality)).isOk()) {
        state.SkipWithError("DejaVu Sans does not resolve");
        return;
    }
    std::size_t compressed = 0;
    for (auto _ : state) {
        // A fresh native font as the export's font manager makes one: glyph metrics not cached.
        NativeFont native(resolver, makeLogFont(font.name, font.size, font.style, quality));
        BitmapFontBuilder builder;
        builder.build(font, table, native);
        compressed = builder.compressed().size();
        benchmark::DoNotOptimize(builder.compressed().data());
    }
    state.counters["compressed_bytes"] = static_cast<double>(compressed);
}
BENCHMARK(BitmapFontBuild)->Arg(NONANTIALIASED_QUALITY)->Arg(CLEARTYPE_NATURAL_QUALITY)->Unit(benchmark::kMillisecond);

} // namespace
