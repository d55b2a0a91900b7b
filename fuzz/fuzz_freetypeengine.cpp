// Font files for the vector text engine: any bytes either select as a face, which then
// measures a text to a finite width and gives finite outlines, or are refused, and the face
// selected before stays in force: the same widths and descender as before.
//
// Input: a pixel height byte, a face index byte, a text of up to 32 bytes, then the font.
#include "fuzz_support.h"

#include "fonts/setup_freetypetextengine.h"

#include "base/kelm_utf8.h"

#include <cmath>
#include <fstream>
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

fuzz::Bytes input(std::uint8_t height, std::uint8_t face, std::string_view text, std::string_view font)
{
    fuzz::Bytes out{height, face, static_cast<std::uint8_t>(text.size())};
    out.insert(out.end(), text.begin(), text.end());
    out.insert(out.end(), font.begin(), font.end());
    return out;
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
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const double height = in.byte();
    const std::uint32_t faceIndex = in.below(4);
    const std::string text = fuzz::Input::asText(in.take(in.byte() % 33));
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
    return 0;
}
