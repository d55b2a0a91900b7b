#include "fonts/setup_bitmapfontbuilder.h"

#include "fonts/test_bitmapfontdecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using bitmapfonttest::Bytes;
using bitmapfonttest::displayDecode;
using bitmapfonttest::putU32At;
using bitmapfonttest::u32At;

constexpr std::uint8_t X = 0x5A;

Bytes payloadOf(const Bytes& compressed)
{
    return Bytes(compressed.begin() + 8, compressed.end());
}

// An image with n and a code length of our choosing.
Bytes image(std::uint32_t size, const Bytes& code, std::uint32_t length)
{
    Bytes out(8);
    putU32At(out, 0, size);
    putU32At(out, 4, length);
    out.insert(out.end(), code.begin(), code.end());
    return out;
}

// A font stream of a 256 by 56 sheet whose packed rows end in ink: the last code bytes are
// runs of non-zero bytes, which a reader that stops early leaves as zeros.
Bytes syntheticStream()
{
    constexpr std::size_t Width = 256;
    constexpr std::size_t Height = 56;
    Bytes stream(BitmapFontStream::streamSize(Width, Height), 0);
    putU32At(stream, 0, Width);
    putU32At(stream, 4, Height);
    for (std::size_t glyph = 0; glyph < BitmapFontStream::GlyphCount; ++glyph)
        putU32At(stream, BitmapFontStream::GlyphWidthsOffset + glyph * 12 + 4, static_cast<std::uint32_t>(glyph % 16));
    // Runs around the longest one code can hold, on ink and on blank pixels.
    const std::pair<std::size_t, std::uint8_t> runs[] = {
        {1, 0x10}, {2, 0x00}, {255, 0xF0}, {256, 0x00}, {257, 0x0F}, {600, 0x00}, {3, 0xAA}, {1, 0x55}, {40, 0x18},
    };
    auto at = stream.begin() + BitmapFontStream::PackedBitsOffset;
    for (const auto& [length, value] : runs)
        at = std::fill_n(at, length, value);
    std::fill(stream.end() - 30, stream.end() - 3, std::uint8_t{0xFF});
    stream[stream.size() - 3] = 0x3C;
    stream[stream.size() - 2] = 0x3C;
    stream[stream.size() - 1] = 0x81;
    return stream;
}

} // namespace

TEST(BitmapFontStream, LayoutOfTheStream)
{
    struct Case { std::size_t width; std::size_t stride; } cases[] = {
        {0, 0}, {1, 4}, {32, 4}, {33, 8}, {256, 32}, {768, 96}, {8192, 1024},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BitmapFontStream::rowStride(c.width), c.stride) << c.width;
    EXPECT_EQ(BitmapFontStream::PackedBitsOffset, 2696U);
    EXPECT_EQ(BitmapFontStream::streamSize(256, 224), 2696U + 32 * 224);
    EXPECT_EQ(BitmapFontStream::streamSize(768, 14 * 20), 2696U + 96 * 280);
}

TEST(BitmapFontStream, RunLengthCode)
{
    struct Case { const char* what; Bytes stream; Bytes code; } cases[] = {
        {"empty", {}, {}},
        {"one byte", {X}, {X}},
        {"two equal", {X, X}, {X, X, 1}},
        {"256 equal", Bytes(256, X), {X, X, 255}},
        {"257 equal", Bytes(257, X), {X, X, 255, X}},
        {"300 equal", Bytes(300, X), {X, X, 255, X, X, 43}},
        {"513 equal", Bytes(513, X), {X, X, 255, X, X, 255, X}},
        {"ends in one different byte", {X, X, X, 7}, {X, X, 2, 7}},
        {"alternating", {1, 2, 1, 2}, {1, 2, 1, 2}},
        {"zeros", {0, 0, 0, 1}, {0, 0, 2, 1}},
    };
    for (const Case& c : cases) {
        const Bytes compressed = BitmapFontStream::compress(c.stream);
        ASSERT_GE(compressed.size(), 8U) << c.what;
        EXPECT_EQ(payloadOf(compressed), c.code) << c.what;
        EXPECT_EQ(u32At(compressed, 0), c.stream.size()) << c.what;
        EXPECT_EQ(u32At(compressed, 4), c.code.size() + 8) << c.what;   // the header counts
        EXPECT_EQ(displayDecode(compressed), c.stream) << c.what;
    }
}

TEST(BitmapFontStream, TheDisplaysRuleReadsBackTheStream)
{
    // The reader itself, on the rule's own examples.
    EXPECT_EQ(displayDecode(image(4, {0x41, 0x41, 0x02, 0x42}, 12)), (Bytes{0x41, 0x41, 0x41, 0x42}));
    EXPECT_EQ(displayDecode(image(1, {0x41, 0x41, 0x00}, 11)), (Bytes{0x41}));
    EXPECT_EQ(displayDecode(image(2, {0x41, 0x41, 0x05}, 11)), (Bytes{0x41, 0x41}));

    const Bytes stream = syntheticStream();
    const Bytes compressed = BitmapFontStream::compress(stream);
    ASSERT_LT(compressed.size(), stream.size());
    EXPECT_EQ(displayDecode(compressed), stream);
}

TEST(BitmapFontStream, ALengthWithoutTheHeaderLosesTheLastGlyphRows)
{
    // Were offset 4 the size of the code alone, the display, which counts the header in it,
    // would decode 8 code bytes too few: here the runs of the last pixel rows.
    const Bytes stream = syntheticStream();
    Bytes compressed = BitmapFontStream::compress(stream);
    putU32At(compressed, 4, static_cast<std::uint32_t>(compressed.size() - 8));
    const Bytes decoded = displayDecode(compressed);

    ASSERT_EQ(decoded.size(), stream.size());
    const auto [lost, expected] = std::mismatch(decoded.begin(), decoded.end(), stream.begin());
    ASSERT_NE(lost, decoded.end());
    EXPECT_GE(lost - decoded.begin(), static_cast<std::ptrdiff_t>(stream.size() - 40));
    EXPECT_TRUE(std::all_of(lost, decoded.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(BitmapFontStream, GlyphsOfBytesThroughTheCodePage)
{
    const FontCodePageTable euro = buildTextCodePage("\xE2\x82\xAC");
    EXPECT_EQ(glyphCodePoint(euro, 'A'), U'A');
    EXPECT_EQ(glyphCodePoint(euro, 0x80), U'\u20AC');
    EXPECT_EQ(glyphText(euro, 'A'), "A");
    EXPECT_EQ(glyphText(euro, 0x80), "\xE2\x82\xAC");
    EXPECT_EQ(glyphText(euro, 0xE9), "\xC3\xA9");
    EXPECT_EQ(glyphByte(euro, U'\u20AC'), 0x80);
    EXPECT_EQ(glyphByte(euro, U'\u0416'), 0x20);
    // A byte that shows no character has no text to draw.
    EXPECT_EQ(glyphText(FontCodePageTable(), 0x80), "");
}
