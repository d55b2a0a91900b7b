// Drawing a page of gauge text: 60 texts of 12 characters in 6 DejaVu fonts at 3 sizes on an
// 800 × 480 RGBA page, the font changing before every text, as a screen of gauges draws
// itself every frame. Three drawings of the same page side by side in each round:
//   - engine_us: the vector text engine's drawText (glyph coverage kept per face, size and
//     glyph, every font's caches kept across font changes);
//   - outlines_us: the same glyphs rasterised from their outlines each time, the way text
//     was drawn from the engine's outlines before;
//   - freetype_us: plain FreeType with a size object per face and size and a cache of its
//     rendered glyph bitmaps, blended by the same AGG renderer.
// The counters are the medians of the rounds and ratio = engine / FreeType (goal: at most 2).
// Every drawing is warmed up once first: the rounds time pages whose glyphs are all cached.
#include "fonts/setup_freetypetextengine.h"

#include "xml/kelm_parserutf8.h"

#include <benchmark/benchmark.h>

#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using PixelFormat = agg::pixfmt_rgba32;
using BaseRenderer = agg::renderer_base<PixelFormat>;
using SolidRenderer = agg::renderer_scanline_aa_solid<BaseRenderer>;

// Draws one generated page of texts in three ways and reports the median time of each. EngineFonts
// wraps the vector text engine for two of them, and FreeTypeFonts keeps its own glyph bitmaps for
// the third; each way paints a Page of its own. FontPageDrawn reads the font files, draws every
// page once to fill the caches, checks that both engine drawings agree pixel for pixel, and only
// then starts the rounds. The font bytes have to stay in memory as long as FreeTypeFonts lives,
// because its faces read from them.
constexpr int FontCount = 6;
constexpr int TextCount = 60;
constexpr int TextLength = 12;
constexpr std::array<int, 3> Sizes = {12, 18, 24};
constexpr unsigned PageWidth = 800;
constexpr unsigned PageHeight = 480;
constexpr int Rounds = 25;

// The position in this array is the font number: Text::font, the order of addFont calls and
// FreeTypeFonts::m_faces all follow it, so they have to change together.
const std::array<const char*, FontCount> FontFiles = {
    "DejaVuSans.ttf",         "DejaVuSerif.ttf",        "DejaVuSansMono.ttf",
    "DejaVuSans-Bold.ttf",    "DejaVuSerif-Italic.ttf", "DejaVuSansCondensed.ttf",
};

std::string readFont(const char* file)
{
    // A file that cannot be opened yields an empty string, which FontPageDrawn takes as the sign
    // to skip the benchmark.
    std::ifstream in(std::string("/usr/share/fonts/truetype/dejavu/") + file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The position is the pen's start on the baseline, not the top left corner of the text; size is in
// pixels and has to be one of Sizes.
struct Text
{
    std::string utf8;
    int font;
    int size;
    int x;
    int y;
};

// Text i is in font i % 6: every text in another font than the one before. Three columns of
// twenty rows; letters, digits and punctuation that gauges show, the same on every run.
std::vector<Text> page()
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,:-%/";
    std::minstd_rand random(62);
    // The standard fixes the numbers minstd_rand produces but not how the distribution maps them,
    // so another standard library may pick other letters.
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::vector<Text> texts;
    for (int i = 0; i < TextCount; ++i) {
        std::string text(TextLength, ' ');
        for (char& c : text)
            c = alphabet[pick(random)];
        // The font changes with every text and the size after every six, so all 18 pairs occur.
        // Text 20 gets font 2, size index (20 / 6) % 3 = 0, hence 12 pixels, and starts at x = 10
        // + 2 * 262 = 534, y = 26 + 6 * 22 = 158. The last baseline is 26 + 19 * 22 = 444, inside
        // the 480 rows.
        texts.push_back({text, i % FontCount, Sizes[static_cast<std::size_t>(i / FontCount) % Sizes.size()],
                         10 + (i % 3) * 262, 26 + (i / 3) * 22});
    }
    return texts;
}

// An opaque white RGBA bitmap with the chain of AGG objects that draw on it. Each link refers to
// the one before, so the members have to be declared in the order pixels, buffer, format, base,
// solid: C++ initialises them in declaration order.
class Page
{
public:
    Page() : m_pixels(std::size_t{PageWidth} * PageHeight * 4, 0xFF),
             m_buffer(m_pixels.data(), PageWidth, PageHeight, static_cast<int>(PageWidth * 4)),
             m_format(m_buffer), m_base(m_format), m_solid(m_base)
    {
        m_solid.color(agg::rgba8(20, 40, 200, 255));
    }
    // A copied Page would hold renderers that still refer to the pixels of the original.
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    BaseRenderer& base() { return m_base; }
    SolidRenderer& solid() { return m_solid; }
    const std::vector<agg::int8u>& pixels() const { return m_pixels; }

private:
    std::vector<agg::int8u> m_pixels;
    agg::rendering_buffer m_buffer;
    PixelFormat m_format;
    BaseRenderer m_base;
    SolidRenderer m_solid;
};

// The fonts registered in the vector text engine.
class EngineFonts
{
public:
    explicit EngineFonts(const std::vector<std::string>& files)
    {
        for (std::size_t i = 0; i < files.size(); ++i)
            engine.addFont(FontFiles[i], reinterpret_cast<const std::uint8_t*>(files[i].data()),
                           static_cast<std::int32_t>(files[i].size()));
    }

    // Stops at the first font the engine refuses, leaving the page partly drawn. The warm-up
    // checks the result; the timed rounds repeat the same selections and ignore it.
    bool drawPage(const std::vector<Text>& texts, Page& target)
    {
        for (const Text& text : texts) {
            if (!engine.selectFont(text.font, text.size, 0))
                return false;
            engine.drawText(target.solid(), text.utf8, text.x, text.y);
        }
        return true;
    }

    // Each glyph's outline rasterised at the pen, as callers of outline() draw.
    bool drawPageFromOutlines(const std::vector<Text>& texts, Page& target)
    {
        for (const Text& text : texts) {
            if (!engine.selectFont(text.font, text.size, 0))
                return false;
            double x = text.x;
            double y = text.y;
            engine.resetKerning();
            kelm::parsers::ByteRange range{text.utf8.data(), text.utf8.data() + text.utf8.size()};
            char32_t codePoint = 0;
            while (kelm::parsers::decodeUtf8(codePoint, range, kelm::parsers::Utf8Malformed::EndText) && codePoint != 0) {
                const agg::glyph_cache* glyph = engine.glyph(codePoint);
                // A code point without a glyph is skipped and the pen stays where it is.
                if (glyph == nullptr)
                    continue;
                // Kerning shifts the pen itself, so it has to come before the outline is placed
                // there; the advance follows once the glyph is drawn.
                engine.addKerning(x, y);
                m_rasterizer.reset();
                m_rasterizer.add_path(engine.outline(*glyph, x, y));
                agg::render_scanlines(m_rasterizer, m_scanline, target.solid());
                x += glyph->advance_x;
                y += glyph->advance_y;
            }
        }
        return true;
    }

    FreeTypeTextEngine engine;

private:
    agg::rasterizer_scanline_aa<> m_rasterizer;
    agg::scanline_u8 m_scanline;
};

// Plain FreeType: one face per font, one size object per face and size, and per size object
// the rendered bitmap, placement and advance of every glyph drawn, by code point.
class FreeTypeFonts
{
public:
    // Once a step fails, m_ok short-circuits all later FreeType calls, but every font still gets
    // its entry in m_faces and its three in m_sizes. The index arithmetic therefore holds, and the
    // destructor passes over null faces.
    explicit FreeTypeFonts(const std::vector<std::string>& files)
    {
        m_ok = FT_Init_FreeType(&m_library) == 0;
        for (const std::string& file : files) {
            FT_Face face = nullptr;
            // FreeType does not copy the bytes of a memory face, so the strings in files have to
            // outlive this object.
            m_ok = m_ok && FT_New_Memory_Face(m_library, reinterpret_cast<const FT_Byte*>(file.data()),
                                              static_cast<FT_Long>(file.size()), 0, &face) == 0;
            m_faces.push_back(face);
        }
        for (FT_Face face : m_faces) {
            for (const int size : Sizes) {
                FT_Size object = nullptr;
                // FT_Set_Pixel_Sizes acts on the face's active size object. Without activating the
                // new one first, all three sizes would be written to the same object. A width of 0
                // means the same as the height.
                m_ok = m_ok && face != nullptr && FT_New_Size(face, &object) == 0 && FT_Activate_Size(object) == 0
                       && FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) == 0;
                m_sizes.push_back({face, object, {}});
            }
        }
    }
    ~FreeTypeFonts()
    {
        // Done with its face, each size object goes with it.
        for (FT_Face face : m_faces) {
            if (face != nullptr)
                FT_Done_Face(face);
        }
        // The library goes last: closing it also destroys any faces still open, and FT_Done_Face
        // would then work on freed memory.
        FT_Done_FreeType(m_library);
    }
    // A copy would release the same faces and library a second time.
    FreeTypeFonts(const FreeTypeFonts&) = delete;
    FreeTypeFonts& operator=(const FreeTypeFonts&) = delete;

    bool ok() const { return m_ok; }

    bool drawPage(const std::vector<Text>& texts, Page& target)
    {
        // Taken from the page's own renderer, so that this drawing blends the same colour as the
        // other two.
        const agg::rgba8 colour = target.solid().color();
        for (const Text& text : texts) {
            const auto sizeIndex = static_cast<std::size_t>(std::find(Sizes.begin(), Sizes.end(), text.size) - Sizes.begin());
            // m_sizes holds three entries per font in the order of Sizes: font 2 at 18 pixels is
            // entry 2 * 3 + 1 = 7. A size missing from Sizes would give sizeIndex 3 and land on
            // the next font's entry.
            SizedFace& sized = m_sizes[static_cast<std::size_t>(text.font) * Sizes.size() + sizeIndex];
            // The three sizes of a font share one face, and both glyph loading and kerning use
            // whichever size is active on it.
            if (FT_Activate_Size(sized.size) != 0)
                return false;
            const bool kerning = FT_HAS_KERNING(sized.face);
            int penX = text.x;
            const int penY = text.y;
            // Zero means there is no left neighbour yet. It is also FreeType's index for a missing
            // character, so no kerning is applied after one of those either.
            FT_UInt previous = 0;
            kelm::parsers::ByteRange range{text.utf8.data(), text.utf8.data() + text.utf8.size()};
            char32_t codePoint = 0;
            while (kelm::parsers::decodeUtf8(codePoint, range, kelm::parsers::Utf8Malformed::EndText) && codePoint != 0) {
                const Glyph* glyph = glyphOf(sized, codePoint);
                if (glyph == nullptr)
                    continue;
                if (kerning && previous != 0) {
                    FT_Vector delta{};
                    FT_Get_Kerning(sized.face, previous, glyph->index, FT_KERNING_DEFAULT, &delta);
                    // Kerning comes in 1/64 pixel: a delta of -64 moves the pen one pixel to the
                    // left.
                    penX += static_cast<int>(delta.x >> 6);
                }
                previous = glyph->index;
                const agg::int8u* row = glyph->coverage.data();
                // The bitmap's first row lies glyph->top pixels above the baseline: with penY 26
                // and top 9 it is drawn at y = 17. A space has no rows, so it only advances the
                // pen.
                for (int y = 0; y < glyph->rows; ++y, row += glyph->width)
                    target.base().blend_solid_hspan(penX + glyph->left, penY - glyph->top + y,
                                                    static_cast<int>(glyph->width), colour, row);
                penX += glyph->advance;
            }
        }
        return true;
    }

private:
    // A rendered glyph in whole pixels. The coverage holds one byte per pixel, row after row from
    // the top with no padding, so a row starts width bytes after the previous one.
    struct Glyph
    {
        FT_UInt index;
        int left;
        int top;
        int advance;
        unsigned width;
        int rows;
        std::vector<agg::int8u> coverage;
    };

    // The face is borrowed from m_faces, which closes it. The glyph cache belongs to one size,
    // since the same code point has another bitmap at every size.
    struct SizedFace
    {
        FT_Face face;
        FT_Size size;
        std::unordered_map<char32_t, Glyph> glyphs;
    };

    // Expects the size object of sized to be active, as drawPage ensures, because a glyph not
    // cached yet is rendered at the face's current size. A failed glyph returns null and is not
    // cached, so it is tried again next time. The returned pointer survives later insertions:
    // unordered_map does not move its elements when it grows.
    const Glyph* glyphOf(SizedFace& sized, char32_t codePoint)
    {
        const auto found = sized.glyphs.find(codePoint);
        if (found != sized.glyphs.end())
            return &found->second;
        // A character the font lacks gives index 0, whose placeholder glyph is then loaded, cached
        // and drawn like any other.
        const FT_UInt index = FT_Get_Char_Index(sized.face, codePoint);
        if (FT_Load_Glyph(sized.face, index, FT_LOAD_DEFAULT) != 0
            || FT_Render_Glyph(sized.face->glyph, FT_RENDER_MODE_NORMAL) != 0)
            return nullptr;
        // The face has a single glyph slot that the next load overwrites, so everything needed
        // later is copied out of it.
        const FT_GlyphSlot slot = sized.face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        Glyph glyph{index, slot->bitmap_left, slot->bitmap_top, static_cast<int>(slot->advance.x >> 6),
                    bitmap.width, static_cast<int>(bitmap.rows), {}};
        glyph.coverage.resize(std::size_t{bitmap.width} * bitmap.rows);
        // Copied row by row because FreeType's rows are pitch bytes apart, which can be more than
        // their width.
        for (unsigned y = 0; y < bitmap.rows; ++y)
            std::copy_n(bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch, bitmap.width,
                        glyph.coverage.begin() + static_cast<std::ptrdiff_t>(y * bitmap.width));
        return &sized.glyphs.emplace(codePoint, std::move(glyph)).first->second;
    }

    FT_Library m_library = nullptr;
    std::vector<FT_Face> m_faces;
    std::vector<SizedFace> m_sizes;
    bool m_ok = false;
};

double microsecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Takes a copy because it sorts. An even count averages the two middle values: 3, 1, 2, 10 gives
// (2 + 3) / 2 = 2.5. A single slow round hardly moves the result, as it would a mean.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void FontPageDrawn(benchmark::State& state)
{
    std::vector<std::string> files;
    for (const char* file : FontFiles) {
        files.push_back(readFont(file));
        if (files.back().empty()) {
            state.SkipWithError((std::string(file) + " does not read").c_str());
            return;
        }
    }
    const std::vector<Text> texts = page();
    EngineFonts engine(files);
    FreeTypeFonts freeType(files);
    Page enginePage;
    Page outlinePage;
    Page freeTypePage;
    // Each drawing runs here exactly once, which both proves that the fonts work and fills the
    // caches before anything is timed.
    if (!freeType.ok() || !engine.drawPage(texts, enginePage) || !engine.drawPageFromOutlines(texts, outlinePage)
        || !freeType.drawPage(texts, freeTypePage)) {
        state.SkipWithError("the fonts do not load");
        return;
    }
    // Both pages started white and were drawn once, so equal pixels show that the two timings
    // cover the same picture. The FreeType page is left out, as its glyphs come from another
    // rasteriser.
    if (enginePage.pixels() != outlinePage.pixels()) {
        state.SkipWithError("the engine draws other pixels than the outlines");
        return;
    }

    std::vector<double> engineTimes;
    std::vector<double> outlineTimes;
    std::vector<double> freeTypeTimes;
    for (auto _ : state) {
        // The three drawings take turns within a round, so a change in the machine's speed affects
        // them alike. The pages are not cleared in between; each round blends over the last one.
        for (int round = 0; round < Rounds; ++round) {
            Clock::time_point start = Clock::now();
            engine.drawPage(texts, enginePage);
            engineTimes.push_back(microsecondsSince(start));
            start = Clock::now();
            engine.drawPageFromOutlines(texts, outlinePage);
            outlineTimes.push_back(microsecondsSince(start));
            start = Clock::now();
            freeType.drawPage(texts, freeTypePage);
            freeTypeTimes.push_back(microsecondsSince(start));
        }
        benchmark::DoNotOptimize(enginePage.pixels().data());
        benchmark::DoNotOptimize(outlinePage.pixels().data());
        benchmark::DoNotOptimize(freeTypePage.pixels().data());
    }
    const double engineUs = median(engineTimes);
    const double freeTypeUs = median(freeTypeTimes);
    state.counters["engine_us"] = engineUs;
    state.counters["outlines_us"] = median(outlineTimes);
    state.counters["freetype_us"] = freeTypeUs;
    state.counters["ratio"] = freeTypeUs > 0.0 ? engineUs / freeTypeUs : 0.0;
    // An iteration counts 25 * 60 = 1 500 texts once, although each is drawn in three ways, so the
    // item rate covers the three drawings together.
    state.SetItemsProcessed(state.iterations() * Rounds * TextCount);
}
BENCHMARK(FontPageDrawn)->Unit(benchmark::kMillisecond);

} // namespace
