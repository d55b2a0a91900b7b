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
        m_loaded = admitSignature();
        if (m_loaded)
            m_renderer->cache.reset_cache();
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
    // A NUL or a malformed sequence ends the text, as the display reads it.
    kelm::parsers::ByteRange range{utf8.data(), utf8.data() + utf8.size()};
    char32_t codePoint = 0;
    while (kelm::parsers::decodeUtf8(codePoint, range, kelm::parsers::Utf8Malformed::EndText) && codePoint != 0) {
        const agg::glyph_cache* found = glyph(codePoint);
        if (found == nullptr)
            continue;
        addKerning(x, y);
        x += found->advance_x;
    }
    return x;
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
