// Text drawn by the engine against the same text drawn the way its callers drew it before the
// engine kept coverage and the glyphs of other fonts: each glyph's outline, kerned and placed
// at the pen, rasterised on its own, in an engine holding only that face, size and transform.
// One engine switches face, size and transform before every text and must draw and measure
// exactly what the single-font engines do, on its first pass and again from its caches.
#include "fonts/setup_freetypetextengine.h"

#include "xml/kelm_parserutf8.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <agg_pixfmt_gray.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

const std::string FontFolder = "/usr/share/fonts/truetype/dejavu/";

const std::uint8_t* dataOf(const std::string& bytes)
{
    return reinterpret_cast<const std::uint8_t*>(bytes.data());
}

// An RGBA image over a background that is different at every neighbouring pixel, so that a
// blend that differs anywhere shows.
class Image
{
public:
    using PixelFormat = agg::pixfmt_rgba32;
    using Base = agg::renderer_base<PixelFormat>;

    Image(unsigned width, unsigned height)
        : m_width(width), m_pixels(std::size_t{width} * height * 4),
          m_buffer(m_pixels.data(), width, height, static_cast<int>(width * 4)), m_format(m_buffer), m_base(m_format)
    {
        agg::int8u* pixel = m_pixels.data();
        for (unsigned y = 0; y < height; ++y) {
            for (unsigned x = 0; x < width; ++x, pixel += 4) {
                pixel[PixelFormat::order_type::R] = static_cast<agg::int8u>(x * 37 + y * 11);
                pixel[PixelFormat::order_type::G] = static_cast<agg::int8u>(y * 29 + 60);
                pixel[PixelFormat::order_type::B] = static_cast<agg::int8u>(x * y * 7);
                pixel[PixelFormat::order_type::A] = 255;
            }
        }
    }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    Base& base() { return m_base; }

    // Empty when both hold the same pixels, else how many differ and where the first is.
    std::string differences(const Image& other) const
    {
        if (other.m_pixels.size() != m_pixels.size())
            return "the sizes differ";
        if (other.m_pixels == m_pixels)
            return {};
        std::size_t count = 0;
        std::ostringstream first;
        for (std::size_t at = 0; at < m_pixels.size(); at += 4) {
            if (std::equal(m_pixels.begin() + at, m_pixels.begin() + at + 4, other.m_pixels.begin() + at))
                continue;
            if (count++ == 0)
                first << "first at (" << at / 4 % m_width << ", " << at / 4 / m_width << ")";
        }
        return count == 0 ? std::string() : std::to_string(count) + " pixels differ, " + first.str();
    }

private:
    unsigned m_width;
    std::vector<agg::int8u> m_pixels;
    agg::rendering_buffer m_buffer;
    PixelFormat m_format;
    Base m_base;
};

// Blends by coverage, blends a colour that is not opaque, or sets every covered pixel.
enum class Ink
{
    Opaque,
    Translucent,
    Aliased,
};

// Runs the drawing with the scanline renderer of the ink over the image.
template <class Draw>
void withInk(Image& image, Ink ink, Draw draw)
{
    if (ink == Ink::Aliased) {
        agg::renderer_scanline_bin_solid<Image::Base> renderer(image.base());
        renderer.color(agg::rgba8(250, 250, 10, 255));
        draw(renderer);
        return;
    }
    agg::renderer_scanline_aa_solid<Image::Base> renderer(image.base());
    renderer.color(ink == Ink::Opaque ? agg::rgba8(20, 40, 200, 255) : agg::rgba8(230, 20, 90, 140));
    draw(renderer);
}

// Text as the engine's callers drew it, from the glyphs, kerning and outlines it hands out.
template <class Renderer>
void drawFromOutlines(FreeTypeTextEngine& engine, Renderer& renderer, std::string_view text, double x, double y)
{
    agg::rasterizer_scanline_aa<> rasterizer;
    agg::scanline_u8 scanline;
    engine.resetKerning();
    kelm::parsers::ByteRange range{text.data(), text.data() + text.size()};
    char32_t codePoint = 0;
    while (kelm::parsers::decodeUtf8(codePoint, range, kelm::parsers::Utf8Malformed::EndText) && codePoint != 0) {
        const agg::glyph_cache* glyph = engine.glyph(codePoint);
        if (glyph == nullptr)
            continue;
        engine.addKerning(x, y);
        rasterizer.reset();
        rasterizer.add_path(engine.outline(*glyph, x, y));
        agg::render_scanlines(rasterizer, scanline, renderer);
        x += glyph->advance_x;
        y += glyph->advance_y;
    }
}

struct Face
{
    std::string file;
    std::string bytes;
};

const std::vector<Face>& faces()
{
    static const std::vector<Face> table = [] {
        std::vector<Face> loaded;
        for (const char* file : {"DejaVuSans.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSansMono.ttf",
                                 "DejaVuSansCondensed-Oblique.ttf", "DejaVuSans-ExtraLight.ttf", "DejaVuSerif-Italic.ttf"})
            loaded.push_back({file, testsupport::readFile(FontFolder + file)});
        return loaded;
    }();
    return table;
}

// Kerned pairs, descenders, accents, a code point without a glyph of its own, one beyond the
// basic plane, spaces, and texts that a malformed sequence or a NUL ends early.
const std::vector<std::string>& texts()
{
    static const std::vector<std::string> table = {
        "Gauge 42",
        "AV To Wa LT",
        "jqpy_gy,",
        "\xC3\x85\xC3\xA9\xC3\xB8 \xE2\x82\xAC 9.5%",
        "A\xEE\x80\x80" "B \xF0\x90\x81\x81" "A",
        "  RPM \x08 x",
        "AV\xE2\x82" "CD",
        std::string("AB\0CD", 5),
        "",
    };
    return table;
}

constexpr double Heights[] = {6, 9.5, 13, 18, 31.75, 72};
constexpr unsigned ImageWidth = 420;

// Where a text's pen starts, for a face height and the row the text takes.
struct Placement
{
    const char* what;
    double x;
    double y;
};

std::vector<Placement> placements(double height, std::size_t row)
{
    const double baseline = std::floor(height * 1.6 * static_cast<double>(row + 1));
    return {
        {"whole pixels", 6, baseline},
        {"between pixels", 140.25, baseline + 0.5},
        {"off the left edge", -4, baseline},
        {"off the right edge", ImageWidth - 2.0 * height, baseline},
        {"off the top edge", 260, std::floor(height * 0.4)},
    };
}

unsigned imageHeight(double height)
{
    return static_cast<unsigned>(height * 1.6 * (static_cast<double>(texts().size()) + 1));
}

struct Transform
{
    const char* what;
    agg::trans_affine matrix;
};

const std::vector<Transform>& transforms()
{
    static const std::vector<Transform> table = {
        {"untransformed", agg::trans_affine()},
        {"rotated", agg::trans_affine_rotation(-0.2)},
        {"scaled", agg::trans_affine_scaling(1.5, 0.75)},
    };
    return table;
}

struct Case
{
    std::size_t face;
    double height;
    std::size_t transform;
    Ink ink;
};

std::string describe(const Case& c)
{
    return faces()[c.face].file + " at " + std::to_string(c.height) + ", " + transforms()[c.transform].what
           + ", ink " + std::to_string(static_cast<int>(c.ink));
}

// The faces in every ink and transform at one height: fewer font signatures than the cache
// manager keeps, so that a second pass draws from the glyphs and coverage of the first.
std::vector<Case> casesAt(double height)
{
    std::vector<Case> all;
    for (std::size_t face = 0; face < faces().size(); ++face) {
        all.push_back({face, height, 0, Ink::Opaque});
        all.push_back({face, height, 0, Ink::Translucent});
        all.push_back({face, height, 0, Ink::Aliased});
        all.push_back({face, height, 1, Ink::Opaque});
        all.push_back({face, height, 2, Ink::Opaque});
    }
    return all;
}

int registerFace(FreeTypeTextEngine& engine, const Face& face)
{
    return engine.addFont(face.file, dataOf(face.bytes), static_cast<std::int32_t>(face.bytes.size()));
}

// The page of every text at every placement as an engine of the case's face alone drew it,
// and the width of each text.
std::unique_ptr<Image> referencePage(const Case& c, std::vector<double>& widths)
{
    auto image = std::make_unique<Image>(ImageWidth, imageHeight(c.height));
    FreeTypeTextEngine single;
    const int index = registerFace(single, faces()[c.face]);
    EXPECT_TRUE(single.selectFont(index, c.height, 0)) << describe(c);
    single.setTransform(transforms()[c.transform].matrix);
    for (std::size_t row = 0; row < texts().size(); ++row) {
        for (const Placement& at : placements(c.height, row))
            withInk(*image, c.ink, [&](auto& renderer) { drawFromOutlines(single, renderer, texts()[row], at.x, at.y); });
        widths.push_back(single.textWidth(texts()[row]));
    }
    return image;
}

void select(FreeTypeTextEngine& engine, const Case& c)
{
    ASSERT_TRUE(engine.selectFont(static_cast<int>(c.face), c.height, 0)) << describe(c);
    engine.setTransform(transforms()[c.transform].matrix);
}

TEST(FreeTypeTextDrawing, SwitchingFontsDrawsAndMeasuresAsAnEngineOfOneFont)
{
    for (const Face& face : faces())
        ASSERT_FALSE(face.bytes.empty()) << face.file;
    FreeTypeTextEngine switching;
    for (const Face& face : faces())
        registerFace(switching, face);

    Image elsewhere(ImageWidth, 160);
    for (const double height : Heights) {
        const std::vector<Case> all = casesAt(height);
        const Image blank(ImageWidth, imageHeight(height));
        std::vector<std::unique_ptr<Image>> references;
        std::vector<std::vector<double>> widths(all.size());
        for (std::size_t i = 0; i < all.size(); ++i) {
            references.push_back(referencePage(all[i], widths[i]));
            EXPECT_NE(references.back()->differences(blank), "") << describe(all[i]);
        }

        std::size_t other = 0;
        for (const char* pass : {"first pass", "from the caches"}) {
            for (std::size_t i = 0; i < all.size(); ++i) {
                const Case& c = all[i];
                Image drawn(ImageWidth, imageHeight(c.height));
                for (std::size_t row = 0; row < texts().size(); ++row) {
                    const std::string& text = texts()[row];
                    for (const Placement& at : placements(c.height, row)) {
                        // Another face or transform takes the text first, as on a page of gauges.
                        other = (other + 7) % all.size();
                        select(switching, all[other]);
                        if (at.x == placements(c.height, row).front().x)
                            withInk(elsewhere, all[other].ink, [&](auto& renderer) { switching.drawText(renderer, text, at.x, at.y); });
                        else
                            switching.textWidth(text);
                        select(switching, c);
                        withInk(drawn, c.ink, [&](auto& renderer) { switching.drawText(renderer, text, at.x, at.y); });
                        EXPECT_EQ(switching.textWidth(text), widths[i][row]) << pass << ": " << describe(c) << ", text " << row;
                        switching.setTransform(agg::trans_affine());
                    }
                }
                EXPECT_EQ(drawn.differences(*references[i]), "") << pass << ": " << describe(c);
            }
        }
    }
}

// Before a face is selected, and after a refused first selection, there is nothing to draw with.
TEST(FreeTypeTextDrawing, NothingSelectedDrawsNothing)
{
    FreeTypeTextEngine engine;
    const std::string junk(4096, 'x');
    const int index = engine.addFont("junk", dataOf(junk), static_cast<std::int32_t>(junk.size()));
    for (const bool tried : {false, true}) {
        if (tried) {
            ASSERT_FALSE(engine.selectFont(index, 18, 0));
        }
        Image image(64, 32);
        const Image blank(64, 32);
        withInk(image, Ink::Opaque, [&](auto& renderer) { engine.drawText(renderer, "Gauge", 4, 20); });
        EXPECT_EQ(image.differences(blank), "") << (tried ? "after a refused selection" : "before any selection");
    }
}

// A face without outlines: an 8-bit gray BDF font of two 3 × 4 glyphs, A and B, on the
// baseline with an advance of 4 pixels, each pixel's gray level its own.
constexpr std::array<std::array<std::uint8_t, 12>, 2> BitmapGlyphs = {{
    {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0xA0, 0xB0, 0xFF},
    {0xFF, 0x00, 0x01, 0x02, 0x7F, 0x80, 0x00, 0xFE, 0x33, 0x44, 0x55, 0x66},
}};
constexpr int BitmapWidth = 3;
constexpr int BitmapRows = 4;
constexpr int BitmapAdvance = 4;

std::string bitmapFont()
{
    std::ostringstream out;
    out << "STARTFONT 2.1\nFONT -test-gray-medium-r-normal--4-40-72-72-c-40-iso10646-1\nSIZE 4 72 72 8\n"
           "FONTBOUNDINGBOX 3 4 0 0\nSTARTPROPERTIES 5\nPIXEL_SIZE 4\nFONT_ASCENT 4\nFONT_DESCENT 0\n"
           "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nENDPROPERTIES\nCHARS 2\n";
    for (std::size_t g = 0; g < BitmapGlyphs.size(); ++g) {
        out << "STARTCHAR " << char('A' + g) << "\nENCODING " << 65 + g << "\nSWIDTH 1000 0\nDWIDTH "
            << BitmapAdvance << " 0\nBBX " << BitmapWidth << " " << BitmapRows << " 0 0\nBITMAP\n";
        for (int row = 0; row < BitmapRows; ++row) {
            for (int column = 0; column < BitmapWidth; ++column) {
                static const char* const hex = "0123456789ABCDEF";
                const std::uint8_t level = BitmapGlyphs[g][static_cast<std::size_t>(row * BitmapWidth + column)];
                out << hex[level >> 4] << hex[level & 0xF];
            }
            out << "\n";
        }
        out << "ENDCHAR\n";
    }
    out << "ENDFONT\n";
    return out.str();
}

TEST(FreeTypeTextDrawing, BitmapFacesDrawTheirGrayLevelsAtTheNearestPixel)
{
    const std::string font = bitmapFont();
    FreeTypeTextEngine engine;
    const int index = engine.addFont("gray", dataOf(font), static_cast<std::int32_t>(font.size()));
    ASSERT_TRUE(engine.selectFont(index, BitmapRows, 0));
    ASSERT_EQ(engine.textWidth("AB"), 2.0 * BitmapAdvance);
    const agg::glyph_cache* glyph = engine.glyph('A');
    ASSERT_NE(glyph, nullptr);
    ASSERT_EQ(glyph->data_type, agg::glyph_data_gray8);

    constexpr unsigned Width = 16;
    constexpr unsigned Height = 10;
    struct Case
    {
        double x;
        double y;
        int left;
        int baseline;
    } cases[] = {
        {3, 6, 3, 6},
        {3.4, 5.6, 3, 6},
        {2.5, 6.49, 3, 6},
        {11, 9, 11, 9},   // B runs off the right edge
        {-2, 3, -2, 3},   // A off the left and the top
    };
    for (const Case& c : cases) {
        std::vector<agg::int8u> pixels(Width * Height, 0);
        agg::rendering_buffer buffer(pixels.data(), Width, Height, static_cast<int>(Width));
        agg::pixfmt_gray8 format(buffer);
        agg::renderer_base<agg::pixfmt_gray8> base(format);
        agg::renderer_scanline_aa_solid<agg::renderer_base<agg::pixfmt_gray8>> renderer(base);
        renderer.color(agg::gray8(255, 255));
        for (int pass = 0; pass < 2; ++pass) {
            std::fill(pixels.begin(), pixels.end(), 0);
            engine.drawText(renderer, "AB", c.x, c.y);
            std::vector<agg::int8u> want(Width * Height, 0);
            for (std::size_t g = 0; g < BitmapGlyphs.size(); ++g) {
                for (int row = 0; row < BitmapRows; ++row) {
                    for (int column = 0; column < BitmapWidth; ++column) {
                        const int x = c.left + static_cast<int>(g) * BitmapAdvance + column;
                        const int y = c.baseline - BitmapRows + row;
                        if (x >= 0 && x < static_cast<int>(Width) && y >= 0 && y < static_cast<int>(Height))
                            want[static_cast<std::size_t>(y) * Width + static_cast<std::size_t>(x)] =
                                BitmapGlyphs[g][static_cast<std::size_t>(row * BitmapWidth + column)];
                    }
                }
            }
            EXPECT_EQ(pixels, want) << "pen " << c.x << ", " << c.y << ", pass " << pass;
        }
    }
}

} // namespace
