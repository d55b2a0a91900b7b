#include "text/vzve9_graphicscontext.h"

#include "lcd/vzve9_lcdlayers.h"
#include "text/vzve9_fontmanager.h"

#include <agg_font_cache_manager.h>
#include <agg_font_freetype.h>
#include <agg_gamma_functions.h>
#include <agg_pixfmt_rgb.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace vzve9 {

namespace {

constexpr unsigned MaxOpenFaces = 32;
constexpr unsigned MaxFontCaches = 32;
// Glyphs placed farther out cannot touch any buffer, and AGG's integer cells would overflow.
constexpr double PlaceLimit = double(1 << 24);

GraphicsContext* g_context = nullptr;

// Halves away from zero, as glyphs are placed.
double placed(double coordinate) noexcept
{
    return std::round(coordinate);
}

// The glyph caches of the fonts drawn lately, at most MaxFontCaches, the oldest dropped first.
// AGG's own pool shifts its table with an overlapping memcpy when it drops one, and its caches
// key glyphs by the low 16 bits of the code point alone, so that a character beyond the first
// plane would take (or hide) the glyph of a first-plane one: here every plane of a font has a
// cache of its own.
class GlyphCaches
{
public:
    // Code points beyond the last plane have no glyph in any face.
    static constexpr std::uint32_t Planes = 17;

    // The cache of this signature becomes the current one: found, emptied when asked, or made.
    void font(const char* signature, bool empty)
    {
        auto found = std::find_if(m_fonts.begin(), m_fonts.end(),
                                  [&](const std::unique_ptr<Font>& font) { return font->signature == signature; });
        if (found != m_fonts.end() && empty) {
            // Emptied in its place: it keeps its age.
            *found = std::make_unique<Font>();
            (*found)->signature = signature;
        }
        if (found == m_fonts.end()) {
            auto made = std::make_unique<Font>();
            made->signature = signature;
            if (m_fonts.size() >= MaxFontCaches)
                m_fonts.erase(m_fonts.begin());
            m_fonts.push_back(std::move(made));
            found = m_fonts.end() - 1;
        }
        m_current = found->get();
    }

    const agg::glyph_cache* find(std::uint32_t codePoint) const
    {
        const agg::font_cache* plane = m_current ? m_current->planes[codePoint >> 16].get() : nullptr;
        return plane ? plane->find_glyph(codePoint & 0xFFFF) : nullptr;
    }

    agg::glyph_cache* store(std::uint32_t codePoint, unsigned glyphIndex, unsigned dataSize,
                            agg::glyph_data_type dataType, const agg::rect_i& bounds, double advanceX,
                            double advanceY)
    {
        if (!m_current)
            return nullptr;
        std::unique_ptr<agg::font_cache>& plane = m_current->planes[codePoint >> 16];
        if (!plane) {
            plane = std::make_unique<agg::font_cache>();
            plane->signature(m_current->signature.c_str());
        }
        return plane->cache_glyph(codePoint & 0xFFFF, glyphIndex, dataSize, dataType, bounds, advanceX, advanceY);
    }

private:
    struct Font
    {
        std::string signature;
        std::array<std::unique_ptr<agg::font_cache>, Planes> planes;
    };

    std::vector<std::unique_ptr<Font>> m_fonts;   // the oldest first
    Font* m_current = nullptr;
};

}   // namespace

// The AGG pipeline: font engine, glyph caches, and the 24-bit renderer over the attached rows.
struct GraphicsContext::Engine
{
    using FontEngine = agg::font_engine_freetype_int32;
    using PixelFormat = agg::pixfmt_bgr24;
    using BaseRenderer = agg::renderer_base<PixelFormat>;
    using SolidRenderer = agg::renderer_scanline_aa_solid<BaseRenderer>;

    Engine() : fonts(freshFonts()), pixels(rows), base(pixels), solid(base) { rasterizer.gamma(agg::gamma_none()); }

    static std::unique_ptr<FontEngine> freshFonts()
    {
        auto engine = std::make_unique<FontEngine>(MaxOpenFaces);
        engine->flip_y(true);
        engine->hinting(true);
        return engine;
    }

    // Opens the named face, or finds it open. When the engine holds all the faces it may, it is
    // replaced by an empty one first: AGG closes its oldest face with an overlapping memcpy.
    // The faces closed so are opened again from memory when next selected.
    bool openFace(const char* name, unsigned faceIndex, const FontFaceMemory& face)
    {
        const bool open = std::find(openNames.begin(), openNames.end(), name) != openNames.end();
        if (!open && openNames.size() >= MaxOpenFaces) {
            fonts = freshFonts();
            openNames.clear();
        }
        if (!fonts->load_font(name, faceIndex, agg::glyph_ren_agg_gray8, reinterpret_cast<const char*>(face.start),
                              static_cast<long>(face.length)))
            return false;
        if (!open)
            openNames.emplace_back(name);
        return true;
    }

    void forgetGlyphs() noexcept { previous = last = nullptr; }

    // The glyph of a code point from the cache of the engine's current font, rendered on first
    // use; null when the face has none (FreeType's missing-glyph index 0 included). A glyph
    // found becomes the last one, the one before it the previous.
    const agg::glyph_cache* glyph(std::uint32_t codePoint)
    {
        if (codePoint >> 16 >= GlyphCaches::Planes)
            return nullptr;
        if (stamp != fonts->change_stamp()) {
            caches.font(fonts->font_signature(), false);
            stamp = fonts->change_stamp();
            forgetGlyphs();
        }
        const agg::glyph_cache* found = caches.find(codePoint);
        if (!found) {
            if (!fonts->prepare_glyph(codePoint))
                return nullptr;
            agg::glyph_cache* made = caches.store(codePoint, fonts->glyph_index(), fonts->data_size(),
                                                  fonts->data_type(), fonts->bounds(), fonts->advance_x(),
                                                  fonts->advance_y());
            if (!made)
                return nullptr;
            fonts->write_glyph_to(made->data);
            found = made;
        }
        if (found->glyph_index == 0)
            return nullptr;
        previous = last;
        last = found;
        return found;
    }

    void addKerning(double& x, double& y)
    {
        if (previous && last)
            fonts->add_kerning(previous->glyph_index, last->glyph_index, &x, &y);
    }

    std::unique_ptr<FontEngine> fonts;
    std::vector<std::string> openNames;   // the engine's open faces
    GlyphCaches caches;
    int stamp = -1;
    const agg::glyph_cache* previous = nullptr;
    const agg::glyph_cache* last = nullptr;
    FontEngine::gray8_adaptor_type gray8;
    FontEngine::gray8_adaptor_type::embedded_scanline gray8Line;
    agg::rendering_buffer rows;
    PixelFormat pixels;
    BaseRenderer base;
    SolidRenderer solid;
    agg::rasterizer_scanline_aa<> rasterizer;
    agg::scanline_u8 scanline;
};

std::uint32_t nextUtf8CodePoint(const char*& cursor) noexcept
{
    const auto lead = static_cast<unsigned char>(*cursor++);
    if (lead < 0x80)
        return lead;
    int continuations = 0;
    std::uint32_t codePoint = 0;
    if ((lead & 0xE0) == 0xC0) {
        continuations = 1;
        codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        continuations = 2;
        codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        continuations = 3;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    for (int i = 0; i < continuations; ++i) {
        const auto next = static_cast<unsigned char>(*cursor);
        if ((next & 0xC0) != 0x80)
            return 0;
        ++cursor;
        codePoint = codePoint * 64 + (next & 0x3F);
    }
    return codePoint;
}

GraphicsContext::GraphicsContext() noexcept
{
    try {
        m_engine.reset(new (std::nothrow) Engine());
    } catch (const std::bad_alloc&) {
        m_engine.reset();
    }
}

GraphicsContext::~GraphicsContext() = default;

void GraphicsContext::attachToLayer() noexcept
{
    const LcdLayer& layer = lcd_current_layer();
    // The layer's own stride: rows of 24-bit layers are padded to whole words.
    attachToBuffer(layer.buffer, layer.buffer, layer.width, layer.height, layer.stride);
}

void GraphicsContext::attachToBuffer(std::uint8_t* buffer, std::uint8_t* firstRow, std::uint16_t width,
                                     std::uint16_t height, int stride) noexcept
{
    m_attached = false;
    if (!m_engine)
        return;
    if (!buffer || !firstRow || width == 0 || height == 0) {
        m_engine->rows.attach(nullptr, 0, 0, 0);
        m_engine->base.reset_clipping(false);
        return;
    }
    // AGG takes the start of the memory and finds row 0 at its end for a negative stride.
    std::uint8_t* start = stride < 0 ? firstRow + std::ptrdiff_t(height - 1) * stride : firstRow;
    m_engine->rows.attach(start, width, height, stride);
    m_engine->base.reset_clipping(true);
    m_attached = true;
}

bool GraphicsContext::selectFont(int fontIndex, int pixelSize, int faceIndex) noexcept
{
    if (m_loaded && fontIndex == m_lastFont && pixelSize == m_lastSize && faceIndex == m_lastFace)
        return true;
    if (!m_engine || pixelSize < 1 || pixelSize > MaxPixelSize)
        return false;
    FontManager* fonts = fontManager();
    const std::optional<FontFaceMemory> face = fonts ? fonts->faceMemory(fontIndex) : std::nullopt;
    if (!face || faceIndex < 0)
        return false;
    char name[32];
    std::snprintf(name, sizeof name, "%d-%d", fontIndex, faceIndex);
    Engine& e = *m_engine;
    try {
        if (!e.openFace(name, static_cast<unsigned>(faceIndex), *face)) {
            m_loaded = false;
            return false;
        }
        e.caches.font(e.fonts->font_signature(), true);
        e.stamp = e.fonts->change_stamp();
        e.forgetGlyphs();
        e.fonts->height(pixelSize);
    } catch (const std::bad_alloc&) {
        m_loaded = false;
        return false;
    }
    m_lastFont = fontIndex;
    m_lastSize = pixelSize;
    m_lastFace = faceIndex;
    m_textYOffset = e.fonts->height();
    m_loaded = true;
    return true;
}

const char* GraphicsContext::faceName() const noexcept
{
    const char* name = m_engine && m_loaded ? m_engine->fonts->name() : nullptr;
    return name ? name : "";
}

double GraphicsContext::textWidth(const char* text) noexcept
{
    if (!m_loaded || !text)
        return 0;
    Engine& e = *m_engine;
    double width = 0;
    double unusedY = 0;
    try {
        e.forgetGlyphs();
        for (const char* cursor = text;;) {
            const std::uint32_t codePoint = nextUtf8CodePoint(cursor);
            if (codePoint == 0)
                break;
            const agg::glyph_cache* glyph = e.glyph(codePoint);
            if (!glyph)
                continue;
            e.addKerning(width, unusedY);
            width += glyph->advance_x;
        }
    } catch (const std::bad_alloc&) {
    }
    return width;
}

int GraphicsContext::textWidthPixels(const char* text) noexcept
{
    return static_cast<int>(textWidth(text));
}

int GraphicsContext::capitalHeight() noexcept
{
    try {
        const agg::glyph_cache* glyph = m_engine->glyph('X');
        return glyph ? glyph->bounds.y2 - glyph->bounds.y1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

void GraphicsContext::drawText(const char* text, std::uint8_t alignment, double x, double y,
                               std::uint32_t colour) noexcept
{
    if (!m_loaded || !text)
        return;
    const int width = textWidthPixels(text);
    switch (alignment & AlignHorizontalMask) {
    case AlignCentre:
        x -= width / 2;
        break;
    case AlignRight:
        x -= width;
        break;
    default:
        break;
    }
    if ((alignment & AlignVerticalMask) == AlignMiddle)
        y -= capitalHeight() / 2;
    m_engine->rasterizer.reset();
    renderString(text, x, y, colour);
}

void GraphicsContext::renderString(const char* text, double x, double y, std::uint32_t colour) noexcept
{
    // A layer that was never configured has no pixels to draw into.
    if (!m_attached)
        return;
    Engine& e = *m_engine;
    e.solid.color(agg::rgba8((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF, 255));
    y += m_textYOffset;
    try {
        e.forgetGlyphs();
        for (const char* cursor = text;;) {
            const std::uint32_t codePoint = nextUtf8CodePoint(cursor);
            if (codePoint == 0)
                break;
            const agg::glyph_cache* glyph = e.glyph(codePoint);
            if (!glyph)
                continue;
            e.addKerning(x, y);
            const double px = placed(x), py = placed(y);
            // A blank glyph (a space) has no scan lines, and AGG would move its empty bounds.
            const bool inked = glyph->bounds.x1 < glyph->bounds.x2 && glyph->bounds.y1 < glyph->bounds.y2;
            if (glyph->data_type == agg::glyph_data_gray8 && inked && std::fabs(px) < PlaceLimit
                && std::fabs(py) < PlaceLimit) {
                e.gray8.init(glyph->data, glyph->data_size, px, py);
                agg::render_scanlines(e.gray8, e.gray8Line, e.solid);
            }
            x += glyph->advance_x;
            y += glyph->advance_y;
        }
    } catch (const std::bad_alloc&) {
    }
}

GraphicsContext* graphicsContext() noexcept
{
    return g_context;
}

void setGraphicsContext(GraphicsContext* context) noexcept
{
    g_context = context;
}

}   // namespace vzve9
