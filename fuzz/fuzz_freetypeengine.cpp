// Font files for the vector text engine: any bytes either select as a face, which then
// measures a text to a finite width and gives finite outlines, or are refused, and the face
// selected before stays in force: the same widths and descender as before. A selected face
// draws the text into a buffer of the input's size without writing outside it, every pixel
// it sets inside the box it reports, and the same box without a buffer.
//
// Input: a pixel height byte, a face index byte, a text of up to 32 bytes, the buffer's width
// and height bytes (below 64 each), the text's x and y bytes (signed), then the font.
#include "fuzz_support.h"

#include "fonts/setup_freetypetextengine.h"

#include "fonts/test_flatglyphfont.h"

#include "base/kelm_utf8.h"

#include <agg_rendering_buffer.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <iterator>
#include <string>
#include <string_view>

namespace {

// A face known to load, selected first so that a refused input has something to keep.
const std::string& knownFont()
{
    static const std::string bytes = [] {
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

const std::uint8_t* dataOf(std::string_view bytes)
{
    return reinterpret_cast<const std::uint8_t*>(bytes.data());
}

fuzz::Bytes input(std::uint8_t height, std::uint8_t face, std::string_view text, std::string_view font,
                  std::uint8_t width = 40, std::uint8_t bufferHeight = 30, std::uint8_t x = 2, std::uint8_t y = 250)
{
    fuzz::Bytes out{height, face, static_cast<std::uint8_t>(text.size())};
    out.insert(out.end(), text.begin(), text.end());
    out.insert(out.end(), {width, bufferHeight, x, y});
    out.insert(out.end(), font.begin(), font.end());
    return out;
}

// Draws the text at (x, y) into a buffer of exactly its rows, so that a write beyond it is a
// heap overflow, and checks that every pixel set lies in the box, which is the box drawn
// without a buffer.
void drawInto(FreeTypeTextEngine& engine, int index, std::string_view text, int heightPx, std::uint32_t faceIndex,
              unsigned width, unsigned height, int x, int y)
{
    const unsigned stride = (width * 3 + 3) / 4 * 4;
    const std::size_t size = std::size_t{stride} * height;
    const auto pixels = std::make_unique<std::uint8_t[]>(size == 0 ? 1 : size);
    agg::rendering_buffer buffer(size == 0 ? nullptr : pixels.get(), width, height, static_cast<int>(stride));
    engine.attachBuffer(buffer);
    const TextBox box = engine.drawText(index, text, heightPx, x, y, 0xFFFFFF, faceIndex);
    engine.detachBuffer();
    const TextBox unbuffered = engine.drawText(index, text, heightPx, x, y, 0xFFFFFF, faceIndex);
    FUZZ_CHECK(box == unbuffered, "the box depends on the buffer for " + fuzz::hex(text));
    for (unsigned row = 0; row < height; ++row) {
        for (unsigned column = 0; column < width; ++column) {
            const std::uint8_t* p = pixels.get() + std::size_t{row} * stride + column * 3;
            if ((p[0] | p[1] | p[2]) == 0)
                continue;
            FUZZ_CHECK(int(column) >= box.left && int(column) < box.right && int(row) >= box.top
                           && int(row) < box.bottom,
                       "a pixel outside the box of " + fuzz::hex(text));
        }
    }
}

// Walks the outlines of the text's glyphs as the renderer draws them; every vertex must be a
// number.
void walkOutlines(FreeTypeTextEngine& engine, std::string_view text)
{
    engine.resetKerning();
    double penX = 0;
    double penY = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t pos = 0; pos < text.size();) {
        const kelm::Utf8Sequence sequence = kelm::readUtf8Sequence(bytes + pos, text.size() - pos);
        pos += sequence.length;
        if (sequence.status != kelm::Utf8Status::Valid || sequence.codePoint == 0)
            return;
        const agg::glyph_cache* glyph = engine.glyph(sequence.codePoint);
        if (glyph == nullptr)
            continue;
        engine.addKerning(penX, penY);
        if (glyph->data_type == agg::glyph_data_outline) {
            FreeTypeTextEngine::OutlineCurves& curves = engine.outline(*glyph, penX, penY + 40.0);
            curves.rewind(0);
            double x = 0;
            double y = 0;
            for (unsigned cmd = curves.vertex(&x, &y); !agg::is_stop(cmd); cmd = curves.vertex(&x, &y))
                FUZZ_CHECK(std::isfinite(x) && std::isfinite(y), "an outline vertex is not a number");
        }
        penX += glyph->advance_x;
    }
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    using namespace std::literals;
    const std::string& font = knownFont();
    const std::string_view whole(font);
    return {
        input(18, 0, "AV gauge", whole),
        input(9, 1, "text", whole),
        input(20, 0, "A\xF0\x90\x81\x81" "A\xF0\x9F\x98\x80", whole),
        input(40, 0, "\xC3\xA9t\xC3\xA9", whole.substr(0, 4096)),
        input(12, 0, "OTTO", "OTTO\x00\x01\x00\x00"sv),
        input(12, 0, "ttcf", "ttcf\x00\x01\x00\x00\x00\x00\x00\x02"sv),
        // A glyph whose outline covers no pixel, drawn at a whole pixel.
        input(18, 0, "AB A", fonttest::flatGlyphFont(), 40, 30, 2, 5),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const double height = in.byte();
    const std::uint32_t faceIndex = in.below(4);
    const std::string text = fuzz::Input::asText(in.take(in.byte() % 33));
    const unsigned bufferWidth = in.byte() % 64;
    const unsigned bufferHeight = in.byte() % 64;
    const int x = static_cast<std::int8_t>(in.byte());
    const int y = static_cast<std::int8_t>(in.byte());
    const std::span<const std::uint8_t> font = in.rest();

    FreeTypeTextEngine engine;
    const std::string& known = knownFont();
    const int knownIndex = engine.addFont("known", dataOf(known), static_cast<std::int32_t>(known.size()));
    const bool knownSelected = engine.selectFont(knownIndex, 12, 0);
    const double knownWidth = engine.textWidth(text);
    const double knownDescender = engine.descender();

    const int index = engine.addFont("input", font.data(), static_cast<std::int32_t>(font.size()));
    FUZZ_CHECK(index == 1, "the second font got index " + std::to_string(index));
    const bool selected = engine.selectFont(index, height, faceIndex);
    FUZZ_CHECK(engine.loaded() == selected, "loaded differs from the selection's result");
    if (!selected) {
        FUZZ_CHECK(engine.heightPx() == (knownSelected ? 12.0 : 0.0), "a refused font changed the height");
        FUZZ_CHECK(engine.textWidth(text) == knownWidth, "a refused font changed the width of " + fuzz::hex(text));
        FUZZ_CHECK(engine.descender() == knownDescender, "a refused font changed the descender");
        return 0;
    }
    FUZZ_CHECK(engine.heightPx() == height, "the selected height is " + std::to_string(engine.heightPx()));
    FUZZ_CHECK(std::isfinite(engine.textWidth(text)), "the width of " + fuzz::hex(text) + " is not a number");
    FUZZ_CHECK(std::isfinite(engine.descender()), "the descender is not a number");
    walkOutlines(engine, text);
    drawInto(engine, index, text, static_cast<int>(height), faceIndex, bufferWidth, bufferHeight, x, y);
    return 0;
}
