// Measuring gauge text: the extents of 200 distinct 12-character texts in a native (bitmap)
// font resolved through fontconfig, and their widths in the vector text engine, both DejaVu
// Sans; and the font manager: the metrics of 300 distinct fonts, then 10 000 look-ups of them.
#include "fonts/setup_fontmanager.h"
#include "fonts/setup_freetypetextengine.h"
#include "fonts/setup_nativefont.h"

#include "data/kelm_gaugefont.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int TextCount = 200;
constexpr int TextLength = 12;

// Letters, digits and punctuation that gauges show, the same texts on every run.
std::vector<std::string> distinctTexts()
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,:-%/";
    std::minstd_rand random(12);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::vector<std::string> texts;
    for (int i = 0; i < TextCount; ++i) {
        std::string text(TextLength, ' ');
        for (char& c : text)
            c = alphabet[pick(random)];
        texts.push_back(std::to_string(i) + text.substr(std::to_string(i).size()));
    }
    return texts;
}

void NativeTextExtent(benchmark::State& state)
{
    NativeFontResolver resolver;
    NativeFont font(resolver, makeLogFont(L"DejaVu Sans", 18, 0, CLEARTYPE_NATURAL_QUALITY));
    if (!font.isOk()) {
        state.SkipWithError("DejaVu Sans does not resolve");
        return;
    }
    std::vector<std::wstring> texts;
    for (const std::string& text : distinctTexts())
        texts.emplace_back(text.begin(), text.end());
    for (auto _ : state) {
        for (const std::wstring& text : texts)
            benchmark::DoNotOptimize(font.textExtent(text));
    }
    state.SetItemsProcessed(state.iterations() * TextCount);
}
BENCHMARK(NativeTextExtent)->Unit(benchmark::kMicrosecond);

void VectorTextWidth(benchmark::State& state)
{
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FreeTypeTextEngine engine;
    const int index = engine.addFont("DejaVu Sans", reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                     static_cast<std::int32_t>(bytes.size()));
    if (!engine.selectFont(index, 18, 0)) {
        state.SkipWithError("DejaVuSans.ttf does not load");
        return;
    }
    const std::vector<std::string> texts = distinctTexts();
    for (auto _ : state) {
        for (const std::string& text : texts)
            benchmark::DoNotOptimize(engine.textWidth(text));
    }
    state.SetItemsProcessed(state.iterations() * TextCount);
}
BENCHMARK(VectorTextWidth)->Unit(benchmark::kMicrosecond);

constexpr int FontCount = 300;
constexpr int LookUpCount = 10000;

// DejaVu faces at sizes 8 to 57 in the three styles gauges use most.
std::vector<kelm::GaugeFont> distinctFonts()
{
    static const wchar_t* const faces[] = {L"DejaVu Sans", L"DejaVu Serif"};
    static const std::uint32_t styles[] = {0, kelm::GaugeFont::Bold, kelm::GaugeFont::Italic};
    std::vector<kelm::GaugeFont> fonts;
    for (int i = 0; i < FontCount; ++i) {
        kelm::GaugeFont font(faces[i % 2], static_cast<std::uint16_t>(8 + i / 6));
        font.style = styles[(i / 2) % 3];
        fonts.push_back(font);
    }
    return fonts;
}

// The cache fills as a screen's gauges ask for their fonts; every look-up after that is a
// linear search by equality that moves the font found to the front.
void FontManagerMetrics(benchmark::State& state)
{
    const std::vector<kelm::GaugeFont> fonts = distinctFonts();
    std::minstd_rand random(7);
    std::uniform_int_distribution<std::size_t> pick(0, fonts.size() - 1);
    std::vector<std::size_t> lookUps(LookUpCount);
    for (std::size_t& index : lookUps)
        index = pick(random);
    for (auto _ : state) {
        FontManagerWx manager(nullptr, FontManagerWx::Mode::Screen);
        for (const kelm::GaugeFont& font : fonts)
            benchmark::DoNotOptimize(manager.metrics(font));
        for (const std::size_t index : lookUps)
            benchmark::DoNotOptimize(manager.metrics(fonts[index]));
    }
    state.SetItemsProcessed(state.iterations() * (FontCount + LookUpCount));
}
BENCHMARK(FontManagerMetrics)->Unit(benchmark::kMillisecond);

} // namespace
