/*
 * Times hashing, UTF-8 encoding and decoding, and construction from narrow text. Inputs are
 * prepared before each timed loop, so building them is not measured. The longer cases share one
 * 1024-character sample, while the last uses a nine-character literal to show what a short string
 * costs.
 */
#include "base/kelm_codepage.h"
#include "base/kelm_string.h"

#include <benchmark/benchmark.h>

namespace {

// 1 KiB of mixed text: mostly ASCII with a few Latin-1 and euro characters.
kelm::String sampleText()
{
    kelm::String text;
    // Whole 25-character phrases are appended, so the loop stops after 41 of them, at 1025
    // characters, and the cut below drops one.
    while (text.size() < 1024)
        text += L"Gauge \u00B0C r\u00E9glage 12.5 \u20AC; ";
    return text.mid(0, 1024);
}

void StringHash(benchmark::State& state)
{
    const kelm::String text = sampleText();
    for (auto _ : state)
        benchmark::DoNotOptimize(text.hash());
    // Two bytes are counted per character, 2048 an iteration, whatever the width of wchar_t.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1024 * 2);
}
BENCHMARK(StringHash);

void EncodeStringUtf8(benchmark::State& state)
{
    const kelm::String text = sampleText();
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        kelm::EncodeString(text, bytes, kelm::CodePage::Utf8);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(EncodeStringUtf8);

void DecodeStringUtf8(benchmark::State& state)
{
    std::vector<std::uint8_t> bytes;
    kelm::EncodeString(sampleText(), bytes, kelm::CodePage::Utf8);
    kelm::String text;
    for (auto _ : state) {
        kelm::DecodeString(text, bytes.data(), bytes.size(), kelm::CodePage::Utf8);
        benchmark::DoNotOptimize(text.size());
    }
}
BENCHMARK(DecodeStringUtf8);

void AnsiDecode(benchmark::State& state)
{
    const std::string ansi = sampleText().toAnsi();
    for (auto _ : state) {
        const kelm::String text(ansi.c_str());
        benchmark::DoNotOptimize(text.size());
    }
    // The narrow text's own length is used, as it need not equal the character count.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ansi.size()));
}
BENCHMARK(AnsiDecode);

void AnsiDecodeShort(benchmark::State& state)
{
    for (auto _ : state) {
        const kelm::String text("Channel 1");
        benchmark::DoNotOptimize(text.size());
    }
}
BENCHMARK(AnsiDecodeShort);

} // namespace
