// The gauge renderer on one core: a 800 x 480 page of 60 gauges of mixed kinds (each the
// calls one kind makes, at its own origin, after a clear), set against a raw AGG clear and
// full-area fill of the same buffer (a bar copy, and a rasterised fill); 200 six-character
// texts in a vector font (anti-aliased and not) and in a bitmap font; 200 arc bands of 270
// degrees on the canvas and the surface.
#include "gauges/setup_gaugerenderer.h"

#include "catalogue/setup_displaydefinition.h"
#include "document/setup_setup.h"

#include "data/kelm_gaugefont.h"

#include <benchmark/benchmark.h>

#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_u.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace {

// The 10 x 6 grid of 80-pixel cells covers the 800 x 480 page exactly. drawGauge has the 80
// written out, so a change of page size or grid has to be carried over there.
constexpr int PageWidth = 800;
constexpr int PageHeight = 480;
constexpr int GaugeColumns = 10;
constexpr int GaugeRows = 6;
// The number of draw calls in one iteration of the text and arc benchmarks, which also scales
// their items-per-second figure.
constexpr int Repeats = 200;
// A made-up face name: it only has to match the comparison in BenchResources::fontData, which
// answers it with the bytes read from FontPath.
constexpr const wchar_t* VectorFace = L"Bench Sans";
const char* const FontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Hands the font file out from memory. The returned FontData points into m_bytes without copying,
// so this object has to outlive whatever still reads the font.
class BenchResources : public ISetupResourceAccess
{
public:
    // A file that cannot be opened throws nothing here: m_bytes just stays empty, which ok()
    // reports and the benchmarks that draw text check before timing.
    BenchResources()
    {
        std::ifstream file(FontPath, std::ios::binary);
        m_bytes.assign(std::istreambuf_iterator<char>(file), {});
        m_display.supportsAntiAlias = true;
    }

    bool ok() const { return !m_bytes.empty(); }
    const DisplayDefinition& displayDefinition() const override { return m_display; }
    FontData fontData(const kelm::String& name, std::int32_t /*style*/) const override
    {
        // The bitmap font's face, DejaVu Sans, also ends here and gets an empty FontData.
        if (name != VectorFace)
            return {};
        return {reinterpret_cast<const std::uint8_t*>(m_bytes.data()), static_cast<std::uint32_t>(m_bytes.size()), 0};
    }

private:
    DisplayDefinition m_display;
    std::string m_bytes;
};

kelm::GaugeFont vectorFont(std::int32_t antiAliasing)
{
    kelm::GaugeFont font(VectorFace, 18);
    font.embedded = true;
    font.antiAliasing = antiAliasing;
    return font;
}

const kelm::GaugeFont BitmapFont(L"DejaVu Sans", 14);

std::vector<kelm::String> sixCharacterTexts()
{
    std::vector<kelm::String> texts;
    // The products and the remainder are taken before the addition, so the number stays within
    // 10000 to 99999 and the text at six characters: i = 1 gives "10037%", i = 199 gives "17363%".
    // No text repeats within the 200.
    for (int i = 0; i < Repeats; ++i)
        texts.emplace_back(std::to_wstring(10000 + i * 37 % 90000) + L"%");
    return texts;
}

struct Bench
{
    // Declaration order matters: the font manager takes the address of resources and the renderer
    // is built on the font manager, so each must be constructed before the next.
    BenchResources resources;
    FontManagerWx fonts{&resources, FontManagerWx::Mode::Screen};
    GaugeRenderer renderer{fonts};
    PixelBuffer page{PageWidth, PageHeight};

    Bench() { renderer.selectTargetBitmap(page); }
};

// The calls of one gauge of each kind, in an 80 x 80 cell.
void drawGauge(GaugeRenderer& renderer, int index)
{
    const GaugeRenderer::Colour white{255, 255, 255, 255};
    const GaugeRenderer::Colour amber{255, 190, 0, 255};
    const GaugeRenderer::Colour red{230, 30, 30, 255};
    const GaugeRenderer::Colour dark{30, 30, 40, 255};
    // Gauge 23 lands in column 3, row 2, at origin (240, 160). The coordinates in the cases below
    // are relative to that cell.
    renderer.setOrigin({index % GaugeColumns * 80, index / GaugeColumns * 80});
    // Renderer settings carry over from gauge to gauge, and case 4 switches anti-aliasing off, so
    // it is switched on again for each one.
    renderer.setAntiAlias(true);
    // With 60 gauges each of the six kinds is drawn ten times.
    switch (index % 6) {
    case 0:
        renderer.setFont(vectorFont(kelm::GaugeFont::AntiAliasingOn), white);
        renderer.drawText(L"1234.5", {4, 30});
        break;
    case 1:
        renderer.setFont(vectorFont(kelm::GaugeFont::AntiAliasingOff), amber);
        renderer.drawText(L"88 rpm", {4, 30});
        break;
    case 2:
        renderer.setFont(BitmapFont, white);
        renderer.drawText(L"OIL  T", {4, 30});
        break;
    // Segments are 8 wide at a pitch of 9, leaving a one-pixel column for the separator line:
    // segment 0 covers x 4 to 11 and its line is at 12. The last line, at 75, is still inside the
    // cell.
    case 3: {
        renderer.setFillColour(amber);
        renderer.setLineColour(dark, 1.0);
        for (int segment = 0; segment < 8; ++segment) {
            renderer.fillRoundedRectangle({4 + segment * 9, 20, 8, 40}, 2);
            renderer.drawLine({12 + segment * 9, 20}, {12 + segment * 9, 60});
        }
        break;
    }
    // Both arc routines run here, the anti-aliased one outside the surface one, with radii that
    // keep them apart (28 to 34 and 20 to 26). Angles are in radians.
    case 4: {
        const wxPoint needle[] = {{40, 40}, {42, 38}, {70, 12}, {38, 42}};
        renderer.setFillColour(red);
        renderer.drawPath(needle, 4);
        renderer.drawArcBandAntiAliased({40, 40}, 28, 34, 0.5, 4.5);
        renderer.setAntiAlias(false);
        renderer.drawArcBand({40, 40}, 20, 26, 0.5f, 4.5f);
        break;
    }
    default:
        renderer.setFillColour(red);
        renderer.setLineColour(white, 2.0);
        renderer.drawFramedRoundedRectangle({4, 4, 72, 30}, 6);
        renderer.fillGradientRectangle({4, 40, 72, 36}, dark, amber, 3);
        break;
    }
}

void rawClearAndFill(PixelBuffer& page)
{
    // AGG draws straight into the page's own memory. The bgr24 format fixes three bytes per pixel,
    // which the PixelBuffer layout has to match.
    agg::rendering_buffer rows(page.data(), PageWidth, PageHeight, page.stride());
    agg::pixfmt_bgr24 pixels(rows);
    agg::renderer_base<agg::pixfmt_bgr24> base(pixels);
    base.clear(agg::rgba8(0, 0, 0));
    // copy_bar includes both corners, hence the - 1.
    base.copy_bar(0, 0, PageWidth - 1, PageHeight - 1, agg::rgba8(20, 40, 60));
}

// The same clear, then the full area filled the way AGG fills any shape: a rectangle through
// the anti-aliasing rasterizer and scanline renderer (what a renderer's fill costs at least).
void rawClearAndRasterFill(PixelBuffer& page)
{
    agg::rendering_buffer rows(page.data(), PageWidth, PageHeight, page.stride());
    agg::pixfmt_bgr24 pixels(rows);
    agg::renderer_base<agg::pixfmt_bgr24> base(pixels);
    base.clear(agg::rgba8(0, 0, 0));
    agg::rasterizer_scanline_aa<> rasterizer;
    // Unlike copy_bar, the rasterizer takes outline coordinates, so the far edges are the full
    // width and height.
    rasterizer.move_to_d(0, 0);
    rasterizer.line_to_d(PageWidth, 0);
    rasterizer.line_to_d(PageWidth, PageHeight);
    rasterizer.line_to_d(0, PageHeight);
    rasterizer.close_polygon();
    agg::scanline_u8 scanline;
    agg::render_scanlines_aa_solid(rasterizer, scanline, base, agg::rgba8(20, 40, 60));
}

// Returns the mean wall-clock time of one fill over 200 rounds. ClobberMemory makes the compiler
// treat the pixels as read, so that no round is optimised away.
template<typename Fill>
double secondsPerRound(PixelBuffer& page, Fill fill)
{
    constexpr int Rounds = 200;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Rounds; ++i) {
        fill(page);
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / Rounds;
}

void GaugePage(benchmark::State& state)
{
    Bench bench;
    if (!bench.resources.ok()) {
        state.SkipWithError("DejaVu Sans is missing");
        return;
    }
    // The raw baselines, timed in the same run: two memory fills, and a clear with a
    // rasterised full-area fill.
    const double rawSeconds = secondsPerRound(bench.page, rawClearAndFill);
    const double rasterSeconds = secondsPerRound(bench.page, rawClearAndRasterFill);

    // Timed by the same steady clock as the baselines, so that the ratios below compare like with
    // like.
    const auto pageStart = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // The previous frame's last gauge, number 59, left the origin at (720, 400) and the fill
        // colour red, so both are set again before the clear.
        bench.renderer.setOrigin({0, 0});
        bench.renderer.setFillColour({0, 0, 0, 255});
        bench.renderer.clear();
        for (int gauge = 0; gauge < GaugeColumns * GaugeRows; ++gauge)
            drawGauge(bench.renderer, gauge);
        benchmark::ClobberMemory();
    }
    const double pageSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - pageStart).count()
                               / static_cast<double>(state.iterations());
    // kIsRate divides the iteration count by the measured time, giving pages per second.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["page_per_raw_fill"] = pageSeconds / rawSeconds;
    state.counters["page_per_raster_fill"] = pageSeconds / rasterSeconds;
}
BENCHMARK(GaugePage)->Unit(benchmark::kMillisecond);

void TextDrawing(benchmark::State& state)
{
    Bench bench;
    if (!bench.resources.ok()) {
        state.SkipWithError("DejaVu Sans is missing");
        return;
    }
    const std::vector<kelm::String> texts = sixCharacterTexts();
    // The font is set once, ahead of the loop, so the timing covers drawText and not setFont.
    switch (state.range(0)) {
    case 0:
        bench.renderer.setFont(vectorFont(kelm::GaugeFont::AntiAliasingOn), {255, 255, 255, 255});
        state.SetLabel("vector, anti-aliased");
        break;
    case 1:
        bench.renderer.setFont(vectorFont(kelm::GaugeFont::AntiAliasingOff), {255, 255, 255, 255});
        state.SetLabel("vector, aliased");
        break;
    default:
        bench.renderer.setFont(BitmapFont, {255, 255, 255, 255});
        state.SetLabel("bitmap");
        break;
    }
    for (auto _ : state) {
        // The 200 texts fill 10 columns by 20 rows, the last at (720, 456). Nothing is cleared in
        // between, so later iterations draw over the same places.
        for (int i = 0; i < Repeats; ++i)
            bench.renderer.drawText(texts[static_cast<std::size_t>(i)], {i % 10 * 80, i / 10 % 20 * 24});
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Repeats);
}
BENCHMARK(TextDrawing)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Needs no check of the font file, as no text is drawn.
void ArcBands(benchmark::State& state)
{
    Bench bench;
    bench.renderer.setFillColour({0, 200, 80, 255});
    const bool antiAliased = state.range(0) == 0;
    state.SetLabel(antiAliased ? "anti-aliased" : "surface");
    // 270 degrees in radians; both variants start at 45 degrees and end at 315.
    constexpr double Sweep = 1.5 * std::numbers::pi;
    for (auto _ : state) {
        for (int i = 0; i < Repeats; ++i) {
            // Bands go round the 60 cells more than once: i = 75 is column 5, row 1, centre (440,
            // 120), the same as i = 15. The outer radius of 36 fits the 40 pixels from centre to
            // cell edge.
            const wxPoint centre{40 + i % 10 * 80, 40 + i / 10 % 6 * 80};
            if (antiAliased)
                bench.renderer.drawArcBandAntiAliased(centre, 26, 36, 0.25 * std::numbers::pi, 0.25 * std::numbers::pi + Sweep);
            else
                bench.renderer.drawArcBand(centre, 26, 36, 0.25f * std::numbers::pi_v<float>,
                                           static_cast<float>(0.25 * std::numbers::pi + Sweep));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Repeats);
}
BENCHMARK(ArcBands)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
