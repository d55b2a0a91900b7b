#include "fonts/setup_freetypetextengine.h"

#include "xml/kelm_parserutf8.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <utility>

namespace {

// Codes above this are not filed in the cache manager (see Renderer::wideGlyphs).
constexpr char32_t LastCachedCode = 0xFFFF;

// A pen or box edge kept within the int range: far outside every buffer, it stays outside.
int saturated(double value)
{
    if (!(value == value))
        return 0;
    return static_cast<int>(std::clamp(value, double{std::numeric_limits<int>::min()},
                                       double{std::numeric_limits<int>::max()}));
}

// The engine's face name of a registry entry: one loaded face per font and face index.
std::string faceName(int index, std::uint32_t faceIndex)
{
    return std::to_string(index) + "-" + std::to_string(faceIndex);
}

} // namespace

FreeTypeTextEngine::Renderer::Renderer() : engine(MaxFaces), cache(engine, CachePoolSize), curves(cache.path_adaptor())
{
    engine.hinting(true);
    engine.flip_y(true);
    curves.approximation_scale(ApproximationScale);
}

FreeTypeTextEngine::FreeTypeTextEngine() : m_renderer(std::make_unique<Renderer>()) {}

FreeTypeTextEngine::~FreeTypeTextEngine() = default;

int FreeTypeTextEngine::addFont(std::string name, const std::uint8_t* data, std::int32_t size)
{
    const int index = fontCount();
    m_fonts.push_back({std::move(name), data, size});
    return index;
}

int FreeTypeTextEngine::findFont(std::string_view name) const
{
    for (std::size_t i = 0; i < m_fonts.size(); ++i) {
        if (m_fonts[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

bool FreeTypeTextEngine::loadFace(int index, std::uint32_t faceIndex)
{
    const RegisteredFont& font = m_fonts[static_cast<std::size_t>(index)];
    // Without an image the font engine would open a file of the face's name instead.
    if (font.data == nullptr || font.size <= 0)
        return false;
    const std::string name = faceName(index, faceIndex);
    const bool held = std::find(m_renderer->faces.begin(), m_renderer->faces.end(), name) != m_renderer->faces.end();
    if (!held && m_renderer->faces.size() >= MaxFaces) {
        m_renderer = std::make_unique<Renderer>();
        m_renderer->engine.transform(m_transform);
    }
    const bool ok = m_renderer->engine.load_font(name.c_str(), faceIndex, agg::glyph_ren_outline,
                                                 reinterpret_cast<const char*>(font.data), font.size);
    if (ok && !held)
        m_renderer->faces.push_back(name);
    return ok;
}

bool FreeTypeTextEngine::selectFont(int index, double heightPx, std::uint32_t faceIndex)
{
    if (index < 0 || index >= fontCount())
        return false;
    const bool heightUsable = std::isfinite(heightPx) && heightPx >= 0.0 && heightPx <= MaxHeightPx;
    if (heightUsable && faceIndex <= MaxFaceIndex && loadFace(index, faceIndex)) {
        m_renderer->engine.height(heightPx);
        m_heightPx = m_renderer->engine.height();
        m_selectedIndex = index;
        m_selectedFace = faceIndex;
        // The cache manager files the glyphs of every signature apart and takes up this one's
        // on the next glyph: those of the fonts selected before stay for when they return.
        m_loaded = admitSignature();
        return m_loaded;
    }
    // A failed load leaves the font engine without a face; the previous one is taken up again
    // (still loaded under its name, or loaded anew from its image).
    if (m_selectedIndex >= 0) {
        if (loadFace(m_selectedIndex, m_selectedFace)) {
            m_renderer->engine.height(m_heightPx);
            admitSignature();
        } else {
            m_selectedIndex = -1;
        }
    }
    m_loaded = false;
    return false;
}

bool FreeTypeTextEngine::admitSignature()
{
    const auto admitted = [this] {
        const std::vector<std::string>& signatures = m_renderer->signatures;
        return std::find(signatures.begin(), signatures.end(), m_renderer->engine.font_signature()) != signatures.end();
    };
    if (admitted())
        return true;
    if (m_renderer->signatures.size() >= CachePoolSize) {
        m_renderer = std::make_unique<Renderer>();
        m_renderer->engine.transform(m_transform);
        if (!loadFace(m_selectedIndex, m_selectedFace)) {
            m_selectedIndex = -1;
            return false;
        }
        m_renderer->engine.height(m_heightPx);
    }
    m_renderer->signatures.emplace_back(m_renderer->engine.font_signature());
    return true;
}

double FreeTypeTextEngine::textWidth(std::string_view utf8)
{
    resetKerning();
    double x = 0.0;
    double y = 0.0;
    const char* at = utf8.data();
    while (const agg::glyph_cache* found = nextKernedGlyph(at, utf8.data() + utf8.size(), x, y))
        x += found->advance_x;
    return x;
}

const agg::glyph_cache* FreeTypeTextEngine::nextKernedGlyph(const char*& at, const char* end, double& x, double& y)
{
    // A NUL or a malformed sequence ends the text, as the display reads it.
    kelm::parsers::ByteRange range{at, end};
    char32_t codePoint = 0;
    const agg::glyph_cache* found = nullptr;
    while (found == nullptr) {
        if (!kelm::parsers::decodeUtf8(codePoint, range, kelm::parsers::Utf8Malformed::EndText) || codePoint == 0) {
            at = end;
            return nullptr;
        }
        found = glyph(codePoint);
    }
    at = range.current;
    addKerning(x, y);
    return found;
}

int FreeTypeTextEngine::textWidthInt(std::string_view utf8)
{
    // Converting a double the int cannot hold is undefined: a long text at a large height
    // would come out at an arbitrary, even negative, width.
    const double width = std::trunc(textWidth(utf8));
    return static_cast<int>(std::clamp(width, double{std::numeric_limits<int>::min()},
                                       double{std::numeric_limits<int>::max()}));
}

double FreeTypeTextEngine::descender() const
{
    if (m_selectedIndex < 0)
        return 0.0;
    // The font engine computes heightPx × face descender / face height; a hostile face with a
    // line spacing of 0 must not make the line height infinite.
    const double value = m_renderer->engine.descender();
    return std::isfinite(value) ? value : 0.0;
}

void FreeTypeTextEngine::setTransform(const agg::trans_affine& matrix)
{
    m_transform = matrix;
    m_untransformed = matrix.sx == 1.0 && matrix.shy == 0.0 && matrix.shx == 0.0 && matrix.sy == 1.0
                      && matrix.tx == 0.0 && matrix.ty == 0.0;
    m_renderer->engine.transform(matrix);
    // Without a face the engine has no signature yet; the selection admits it.
    if (m_selectedIndex >= 0)
        admitSignature();
}

void FreeTypeTextEngine::resetKerning()
{
    m_renderer->cache.reset_last_glyph();
}

const agg::glyph_cache* FreeTypeTextEngine::glyph(char32_t codePoint)
{
    // Before a face is loaded the engine has no font signature for the cache to look up.
    if (m_selectedIndex < 0)
        return nullptr;
    if (codePoint > LastCachedCode)
        return wideGlyph(codePoint);
    return m_renderer->cache.glyph(codePoint);
}

const agg::glyph_cache* FreeTypeTextEngine::wideGlyph(char32_t codePoint)
{
    FontEngine& engine = m_renderer->engine;
    auto key = std::make_pair(std::string(engine.font_signature()), codePoint);
    auto found = m_renderer->wideGlyphs.find(key);
    if (found == m_renderer->wideGlyphs.end()) {
        if (!engine.prepare_glyph(codePoint))
            return nullptr;
        found = m_renderer->wideGlyphs.emplace(std::move(key), WideGlyph{}).first;
        WideGlyph& wide = found->second;
        wide.data.resize(engine.data_size());
        engine.write_glyph_to(wide.data.data());
        wide.glyph = {engine.glyph_index(), wide.data.data(), engine.data_size(), engine.data_type(),
                      engine.bounds(),      engine.advance_x(), engine.advance_y()};
    }
    // The cache manager cannot take this glyph as the last one of a kerning pair: no pair is
    // kerned across it.
    resetKerning();
    return &found->second.glyph;
}

void FreeTypeTextEngine::addKerning(double& x, double& y)
{
    m_renderer->cache.add_kerning(&x, &y);
}

FreeTypeTextEngine::OutlineCurves& FreeTypeTextEngine::outline(const agg::glyph_cache& glyph, double x, double y)
{
    m_renderer->cache.init_embedded_adaptors(&glyph, x, y);
    return m_renderer->curves;
}

FreeTypeTextEngine::GlyphDrawing FreeTypeTextEngine::nextGlyph(double& x, double& y)
{
    const agg::glyph_cache* found = nextKernedGlyph(m_drawAt, m_drawEnd, x, y);
    if (found == nullptr)
        return GlyphDrawing::TextDone;
    const GlyphDrawing drawing = prepareDrawing(*found, x, y);
    x += found->advance_x;
    y += found->advance_y;
    return drawing;
}

FreeTypeTextEngine::GlyphDrawing FreeTypeTextEngine::prepareDrawing(const agg::glyph_cache& glyph, double x, double y)
{
    switch (glyph.data_type) {
    case agg::glyph_data_outline:
        // A glyph without contours (a space) rasterises to nothing.
        if (glyph.data_size == 0)
            return GlyphDrawing::Nothing;
        if (const Coverage* coverage = coverageAt(glyph, x, y)) {
            if (coverage->scanlines.empty())
                return GlyphDrawing::Nothing;
            m_coverageAdaptor.init(coverage->scanlines.data(), static_cast<unsigned>(coverage->scanlines.size()),
                                   x - coverage->originX, y - coverage->originY);
            return GlyphDrawing::Coverage;
        }
        // Clipped to the buffer while renderGlyphs draws: an outline far larger than the
        // buffer then makes no more cells than the buffer holds.
        m_rasterizer.reset_clipping();
        if (m_drawClip)
            m_rasterizer.clip_box(m_drawClip->x1, m_drawClip->y1, m_drawClip->x2, m_drawClip->y2);
        m_rasterizer.add_path(outline(glyph, x, y));
        return GlyphDrawing::Outline;
    case agg::glyph_data_gray8:
        m_renderer->cache.init_embedded_adaptors(&glyph, x, y);
        return GlyphDrawing::Gray8;
    default:
        // The font engine gives outlines, or gray bitmaps for faces without outlines.
        return GlyphDrawing::Nothing;
    }
}

const FreeTypeTextEngine::Coverage* FreeTypeTextEngine::coverageAt(const agg::glyph_cache& glyph, double x, double y)
{
    // Moved by whole pixels, an outline's points keep their fractions: the curves flatten to
    // the same points moved alike (halving and subtracting them stays exact at these sizes)
    // and the rasteriser makes the same cells moved alike, as long as no point changes sign
    // (it rounds halves away from zero); a pen between pixels changes the rounding. Transformed
    // text is drawn from its outlines: its pens fall between pixels after the first glyph,
    // and each angle or scale would keep coverage of its own.
    if (!m_untransformed || x != std::floor(x) || y != std::floor(y))
        return nullptr;
    if (!(std::abs(x) <= MaxCoveragePen && std::abs(y) <= MaxCoveragePen))
        return nullptr;
    const agg::rect_i& bounds = glyph.bounds;
    if (std::int64_t{bounds.x2} - bounds.x1 > MaxCoverageSide || std::int64_t{bounds.y2} - bounds.y1 > MaxCoverageSide)
        return nullptr;
    // The bounds hold every control point, and so every point of the flattened curves.
    if (x + bounds.x1 < 0.0 || y + bounds.y1 < 0.0)
        return nullptr;

    std::unordered_map<const agg::glyph_cache*, Coverage>& coverages = m_renderer->coverages;
    if (const auto found = coverages.find(&glyph); found != coverages.end())
        return &found->second;

    Coverage made{{}, std::max(0, -bounds.x1), std::max(0, -bounds.y1)};
    // Whole, whatever buffer it is drawn into later.
    m_rasterizer.reset_clipping();
    m_rasterizer.add_path(outline(glyph, made.originX, made.originY));
    m_coverageStorage.prepare();
    agg::render_scanlines(m_rasterizer, m_scanline, m_coverageStorage);
    // An outline that covers no pixel keeps no scanlines: its stored bounds would be the
    // storage's empty markers (INT_MAX and its negation), which moving them overflows.
    if (m_coverageStorage.min_x() <= m_coverageStorage.max_x()) {
        made.scanlines.resize(m_coverageStorage.byte_size());
        m_coverageStorage.serialize(made.scanlines.data());
    }

    if (m_renderer->coverageBytes + made.scanlines.size() > CoverageBudget) {
        coverages.clear();
        m_renderer->coverageBytes = 0;
    }
    m_renderer->coverageBytes += made.scanlines.size();
    return &coverages.emplace(&glyph, std::move(made)).first->second;
}

TextBox FreeTypeTextEngine::drawText(int fontIndex, std::string_view utf8, int pixelHeight, int x, int y,
                                     std::uint32_t colour, std::uint32_t faceIndex)
{
    if (!selectFont(fontIndex, pixelHeight, faceIndex))
        return {};
    agg::rendering_buffer none;
    agg::rendering_buffer& buffer = m_buffer != nullptr ? *m_buffer : none;
    PixelFormat pixels(buffer);
    BaseRenderer base(pixels);
    // Clipped to the whole buffer: (0, 0) to (width - 1, height - 1), and to the clip box.
    base.reset_clipping(true);
    if (m_clip)
        base.clip_box(m_clip->x1, m_clip->y1, m_clip->x2 - 1, m_clip->y2 - 1);
    AntiAliasedRenderer antiAliased(base);
    AliasedRenderer aliased(base);
    // Beyond MaxDrawPen nothing is drawn; the rasterizer's integers hold the box up to there.
    m_drawClip = agg::rect_d(0.0, 0.0, std::min(double(buffer.width()), MaxDrawPen),
                             std::min(double(buffer.height()), MaxDrawPen));
    const TextBox box = renderGlyphs(utf8, x, y, colour, antiAliased, aliased);
    m_drawClip.reset();
    return box;
}

TextBox FreeTypeTextEngine::renderGlyphs(std::string_view utf8, int x, int y, std::uint32_t colour,
                                         AntiAliasedRenderer& antiAliased, AliasedRenderer& aliased)
{
    TextBox box;
    const agg::rgba8 solid((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF, 255);
    antiAliased.color(solid);
    aliased.color(solid);
    resetKerning();
    double penX = x;
    double penY = std::trunc(y + m_heightPx);
    const char* at = utf8.data();
    while (const agg::glyph_cache* found = nextKernedGlyph(at, utf8.data() + utf8.size(), penX, penY)) {
        // The kerning moves the pen, as textWidth measures it: the glyphs after a kerned pair
        // lie where the measured width puts them.
        const double drawX = penX;
        const double drawY = penY;

        const agg::rect_i& bounds = found->bounds;
        if (bounds.x1 < bounds.x2 && bounds.y1 < bounds.y2) {
            const TextBox glyphBox{saturated(bounds.x1 + std::floor(drawX)), saturated(bounds.y1 + std::floor(drawY)),
                                   saturated(bounds.x2 + std::ceil(drawX)), saturated(bounds.y2 + std::ceil(drawY))};
            if (!box.empty()) {
                box = {std::min(box.left, glyphBox.left), std::min(box.top, glyphBox.top),
                       std::max(box.right, glyphBox.right), std::max(box.bottom, glyphBox.bottom)};
            } else {
                box = glyphBox;
            }
        }

        // std::round takes halves away from zero.
        const double placedX = std::round(drawX);
        const double placedY = std::round(drawY);
        if (m_buffer != nullptr && std::abs(placedX) <= MaxDrawPen && std::abs(placedY) <= MaxDrawPen) {
            const GlyphDrawing drawing = prepareDrawing(*found, placedX, placedY);
            if (m_antiAlias)
                renderPrepared(drawing, antiAliased);
            else
                renderPrepared(drawing, aliased);
        }
        penX = std::trunc(penX + found->advance_x);
        penY = std::trunc(penY + found->advance_y);
        // A pen far beyond every buffer stays there; kept finite and within int range.
        penX = saturated(penX);
        penY = saturated(penY);
    }
    return box;
}
