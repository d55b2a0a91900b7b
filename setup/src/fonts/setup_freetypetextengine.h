// Vector gauge text measured, outlined and drawn the way the display renders it: FreeType
// through AGG's font engine (32-bit integer outlines, hinting on, y growing downwards) and its
// font cache manager, which keeps the glyphs of every face, size and transform selected.
// Font file images are registered by name and never copied: each pointer must stay valid for
// the engine's lifetime (the setup keeps its embedded fonts in memory).
#pragma once

#include <agg_conv_curve.h>
#include <agg_font_cache_manager.h>
#include <agg_font_freetype.h>
#include <agg_pixfmt_rgb.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_storage_aa.h>
#include <agg_scanline_u.h>
#include <agg_trans_affine.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// The pixels a drawn text covers, in buffer pixels, right and bottom exclusive; not clipped
// to the buffer. (0, 0, 0, 0) when nothing was covered.
struct TextBox
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool empty() const { return left == right; }
    bool operator==(const TextBox& other) const = default;
};

class FreeTypeTextEngine
{
public:
    using FontEngine = agg::font_engine_freetype_int32;
    using FontCacheManager = agg::font_cache_manager<FontEngine>;
    using OutlineCurves = agg::conv_curve<FontCacheManager::path_adaptor_type>;

    // Font caches the cache manager keeps, one per font signature (face, size, transform).
    static constexpr unsigned CachePoolSize = 32;
    // Faces the font engine holds loaded at once.
    static constexpr unsigned MaxFaces = 32;
    // Curve flattening of glyph outlines for drawing.
    static constexpr double ApproximationScale = 2.0;
    // Gauge font sizes are 16-bit; larger heights, negative or not finite ones select nothing.
    static constexpr double MaxHeightPx = 65535.0;
    // FreeType reads face indexes as signed ints, where a larger one turns negative and only
    // checks the file's format; such an index selects nothing.
    static constexpr std::uint32_t MaxFaceIndex = 0x7FFFFFFF;
    // Untransformed glyphs up to this many pixels wide and high keep their coverage once
    // drawn; larger ones are rasterised from their outlines each time.
    static constexpr int MaxCoverageSide = 512;
    // Coverage is taken only for pens within this many pixels of the origin, where the
    // rasteriser's arithmetic on the placed outline is exact.
    static constexpr double MaxCoveragePen = 65536.0;
    // Bytes of coverage kept before the engine starts collecting it afresh.
    static constexpr std::size_t CoverageBudget = std::size_t{32} << 20;
    // Glyphs placed further from the buffer's origin than this are boxed and advanced over but
    // not drawn: the rasterizer's subpixel integers cannot hold their outlines.
    static constexpr double MaxDrawPen = double{1 << 22};

    // The buffers drawText draws into: 24-bit pixels, bytes blue, green, red.
    using PixelFormat = agg::pixfmt_bgr24;
    using BaseRenderer = agg::renderer_base<PixelFormat>;
    using AntiAliasedRenderer = agg::renderer_scanline_aa_solid<BaseRenderer>;
    using AliasedRenderer = agg::renderer_scanline_bin_solid<BaseRenderer>;

    FreeTypeTextEngine();
    ~FreeTypeTextEngine();
    FreeTypeTextEngine(const FreeTypeTextEngine&) = delete;
    FreeTypeTextEngine& operator=(const FreeTypeTextEngine&) = delete;

    // Appends the font file image under the name (UTF-8) and returns its index: the count of
    // fonts before. A name may be registered more than once; each gets its own index.
    int addFont(std::string name, const std::uint8_t* data, std::int32_t size);
    // The first index registered under exactly these bytes, or -1.
    int findFont(std::string_view name) const;
    int fontCount() const { return static_cast<int>(m_fonts.size()); }

    // Selects face faceIndex of font index at the pixel height. An index out of range
    // selects nothing and leaves loaded() as it was. Otherwise loaded() becomes the result;
    // on failure (an image FreeType refuses, an empty image, a height or face index out of
    // range) the face selected before stays selected.
    bool selectFont(int index, double heightPx, std::uint32_t faceIndex);

    // The advance width in pixels of the UTF-8 text in the selected face, kerning included.
    // The text ends at its first 0 or at its first malformed sequence. 0 without a face.
    double textWidth(std::string_view utf8);
    // textWidth truncated toward zero; a width beyond the int range gives its nearest end.
    int textWidthInt(std::string_view utf8);

    // The selected face's descender at heightPx: heightPx × descender / line spacing, both in
    // font units from the face. Negative for faces that reach below the baseline; 0 without
    // a face.
    double descender() const;

    // Applied to outlines, advances and kerning from now on; the renderer sets it around
    // each text.
    void setTransform(const agg::trans_affine& matrix);

    // The selected height in 1/64 pixel steps (the engine keeps it so); 0 before a selection.
    double heightPx() const { return m_heightPx; }
    // Whether the last selection succeeded.
    bool loaded() const { return m_loaded; }

    // The buffer drawText draws into, lent until detachBuffer; drawText draws nothing without.
    void attachBuffer(agg::rendering_buffer& buffer) { m_buffer = &buffer; }
    void detachBuffer() { m_buffer = nullptr; }
    // drawText leaves the pixels outside the box alone (right and bottom exclusive), as a
    // partial redraw needs; none: the whole buffer.
    void setClip(const std::optional<agg::rect_i>& box) { m_clip = box; }
    // On: glyphs blend by coverage; off: every pixel of non-zero coverage takes the colour.
    void setAntiAlias(bool on) { m_antiAlias = on; }
    bool antiAlias() const { return m_antiAlias; }

    // Selects the face at pixelHeight and draws the UTF-8 text with the top left of its line
    // at (x, y) in the colour 0x00RRGGBB, opaque, clipped to the lent buffer; the box the
    // glyphs cover. Nothing is drawn and the box is empty when the face cannot be selected.
    TextBox drawText(int fontIndex, std::string_view utf8, int pixelHeight, int x, int y, std::uint32_t colour,
                     std::uint32_t faceIndex);
    // The glyph loop of drawText in the selected face: the baseline lies heightPx() below y;
    // the kerning of each pair moves the pen, as textWidth measures it, and the glyph is drawn
    // at the pen, its outline placed at the whole pixel nearest to it, halves away from zero;
    // the pen then advances by the glyph's advance, truncated toward zero. Code points without a glyph are
    // skipped; the text ends at a NUL or a malformed sequence.
    TextBox renderGlyphs(std::string_view utf8, int x, int y, std::uint32_t colour, AntiAliasedRenderer& antiAliased,
                         AliasedRenderer& aliased);

    // Drawing a text: forget the kerning pair, then for each code point take its glyph
    // (null when there is none, or no face), add the kerning to the pen, draw the outline
    // placed at the pen and advance by the glyph's advance. Glyphs and outlines stay valid
    // until the next selection or transform.
    void resetKerning();
    const agg::glyph_cache* glyph(char32_t codePoint);
    // Adds the kerning of the last two glyphs taken, when there are two.
    void addKerning(double& x, double& y);
    OutlineCurves& outline(const agg::glyph_cache& glyph, double x, double y);

    // Draws the UTF-8 text in the selected face and transform with the pen starting at
    // (x, y) on the baseline, glyph by glyph as textWidth measures it (kerning moves the pen,
    // which advances by each glyph's advance in x and y), each glyph through
    // agg::render_scanlines into the scanline renderer (agg::renderer_scanline_aa_solid,
    // renderer_scanline_bin_solid and their kind). The pixels are those of each glyph's
    // outline at the pen rasterised by a default agg::rasterizer_scanline_aa<> into an
    // agg::scanline_u8; faces without outlines give their own gray bitmaps, placed at the
    // nearest whole pixel. An untransformed glyph drawn at a whole pixel is blended from its
    // coverage, made once per face, size and glyph.
    template <class ScanlineRenderer>
    void drawText(ScanlineRenderer& renderer, std::string_view utf8, double x, double y);

private:
    struct RegisteredFont
    {
        std::string name;
        const std::uint8_t* data;
        std::int32_t size;
    };

    struct WideGlyph
    {
        agg::glyph_cache glyph;
        std::vector<agg::int8u> data;
    };

    // A glyph's outline rasterised with the glyph origin at (originX, originY), as serialized
    // AGG scanlines. The origin keeps every outline point at non-negative coordinates, where
    // the rasteriser rounds a point placed a whole pixel further the same way.
    struct Coverage
    {
        std::vector<agg::int8u> scanlines;
        int originX;
        int originY;
    };

    // AGG's font engine with its cache and outline converters, made anew when its faces or
    // the cache manager's font caches would overflow: each would otherwise drop its oldest
    // entry itself, through an overlapping copy and even when that is the one in force.
    struct Renderer
    {
        Renderer();

        FontEngine engine;
        FontCacheManager cache;
        OutlineCurves curves;
        // The names of the faces the engine holds.
        std::vector<std::string> faces;
        // The font signatures the cache manager may hold a font cache for.
        std::vector<std::string> signatures;
        // Glyphs of code points above U+FFFF by signature: the cache manager files glyphs by
        // the low 16 bits of their code, so they would take the places of other glyphs.
        std::map<std::pair<std::string, char32_t>, WideGlyph> wideGlyphs;
        // Coverage of the untransformed glyphs drawn, by the glyph the cache manager (or
        // wideGlyphs) holds: those stay in place as long as the renderer.
        std::unordered_map<const agg::glyph_cache*, Coverage> coverages;
        std::size_t coverageBytes = 0;
    };

    // How the glyph nextGlyph took is to be drawn.
    enum class GlyphDrawing
    {
        TextDone,
        Nothing,
        Coverage,   // m_coverageAdaptor
        Outline,    // m_rasterizer
        Gray8,      // the cache manager's gray8 adaptor
    };

    // Loads the face into the font engine under its registry name.
    bool loadFace(int index, std::uint32_t faceIndex);
    // Makes room for the font cache of the engine's signature once the selected face, height
    // and transform are in force: when the cache manager is full, a new renderer takes them
    // up. False when the selected face could not be taken up again.
    bool admitSignature();
    const agg::glyph_cache* wideGlyph(char32_t codePoint);
    template <class ScanlineRenderer>
    void renderPrepared(GlyphDrawing drawing, ScanlineRenderer& renderer);
    // The walk that measuring and every drawing share, so that a text is drawn where it is
    // measured: the next code point from at that has a glyph, with the kerning of its pair
    // added to the pen; null at the text's end (end, a NUL or a malformed sequence), where at
    // becomes end. The caller draws the glyph at the pen, then advances the pen past it.
    const agg::glyph_cache* nextKernedGlyph(const char*& at, const char* end, double& x, double& y);
    // The next glyph of the text drawText draws, kerned against the glyph before, made ready
    // to draw at the pen, which then moves past it.
    GlyphDrawing nextGlyph(double& x, double& y);
    GlyphDrawing prepareDrawing(const agg::glyph_cache& glyph, double x, double y);
    // The glyph's coverage for a pen where it draws the same pixels as the outline; null
    // where it would not or where the glyph keeps none.
    const Coverage* coverageAt(const agg::glyph_cache& glyph, double x, double y);

    std::unique_ptr<Renderer> m_renderer;
    agg::trans_affine m_transform;
    // Whether m_transform is exactly the identity.
    bool m_untransformed = true;
    // What drawText has left to draw.
    const char* m_drawAt = nullptr;
    const char* m_drawEnd = nullptr;
    agg::rasterizer_scanline_aa<> m_rasterizer;
    agg::scanline_u8 m_scanline;
    agg::scanline_storage_aa8 m_coverageStorage;
    agg::serialized_scanlines_adaptor_aa8 m_coverageAdaptor;
    agg::serialized_scanlines_adaptor_aa8::embedded_scanline m_coverageScanline;
    std::vector<RegisteredFont> m_fonts;
    double m_heightPx = 0.0;
    bool m_loaded = false;
    agg::rendering_buffer* m_buffer = nullptr;
    bool m_antiAlias = true;
    // While renderGlyphs draws, the box outlines are rasterised within (the lent buffer).
    std::optional<agg::rect_d> m_drawClip;
    std::optional<agg::rect_i> m_clip;
    // The face in force; -1 before the first successful selection.
    int m_selectedIndex = -1;
    std::uint32_t m_selectedFace = 0;
};

template <class ScanlineRenderer>
void FreeTypeTextEngine::renderPrepared(GlyphDrawing drawing, ScanlineRenderer& renderer)
{
    switch (drawing) {
    case GlyphDrawing::TextDone:
    case GlyphDrawing::Nothing:
        break;
    case GlyphDrawing::Coverage:
        agg::render_scanlines(m_coverageAdaptor, m_coverageScanline, renderer);
        break;
    case GlyphDrawing::Outline:
        agg::render_scanlines(m_rasterizer, m_scanline, renderer);
        break;
    case GlyphDrawing::Gray8:
        agg::render_scanlines(m_renderer->cache.gray8_adaptor(), m_renderer->cache.gray8_scanline(), renderer);
        break;
    }
}

template <class ScanlineRenderer>
void FreeTypeTextEngine::drawText(ScanlineRenderer& renderer, std::string_view utf8, double x, double y)
{
    resetKerning();
    m_drawAt = utf8.data();
    m_drawEnd = utf8.data() + utf8.size();
    for (;;) {
        const GlyphDrawing drawing = nextGlyph(x, y);
        if (drawing == GlyphDrawing::TextDone)
            return;
        renderPrepared(drawing, renderer);
    }
}
