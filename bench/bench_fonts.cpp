// Measuring gauge text: the extents of 200 distinct 12-character texts in a native (bitmap)
// font resolved through fontconfig, and their widths in the vector text engine, both DejaVu
// Sans. The font manager's share (metrics of 300 distinct fonts, then 10 000 look-ups) joins
// these when the manager is built.
#include "setup_freetype_text_engine.h"
#include "setup_native_font.h"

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

} // namespace
