// Gauge fonts made into native fonts and measured the way the display will draw them. The
// font manager keeps one native font and one shared metrics object for every distinct
// GaugeFont asked for; bitmap fonts measure through their native font, vector fonts through
// the FreeType text engine over the font file the setup embeds.
//
// Two optional files in the data folders tune how native fonts are made: the section names
// of "cleartype.ini" are faces that keep grey (ClearType) rendering where others turn
// monochrome, and the lines of "logfontbypass.txt" are faces that are never made from a
// LOGFONT description.
#pragma once

#include "fonts/setup_freetypetextengine.h"
#include "fonts/setup_nativefont.h"

#include "base/kelm_string.h"
#include "data/kelm_gaugefont.h"

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <utility>

class ISetupResourceAccess;
struct FontData;

// Faces that are always made without a LOGFONT description.
inline constexpr std::array<const wchar_t*, 2> builtInLogFontBypassFaces = {L"VARKO Next UI", L"VARKO Next UI Medium"};

class FontMetricsImpl
{
public:
    virtual ~FontMetricsImpl() = default;
    // Width and height of the text; every line feed adds a line.
    virtual TextExtent textExtent(const kelm::String& text) = 0;
    virtual int lineHeight() = 0;
    virtual int textHeight() { return lineHeight(); }

    // The width of the one-character text, for characters stacked one per line.
    int charWidth(wchar_t character) { return textExtent(kelm::String(1, character)).width; }

protected:
    FontMetricsImpl() = default;
    FontMetricsImpl(const FontMetricsImpl&) = default;
    FontMetricsImpl& operator=(const FontMetricsImpl&) = default;
};

class FontManager
{
public:
    virtual ~FontManager() = default;
    // The metrics of the font, shared with every other caller asking for an equal font.
    virtual std::shared_ptr<FontMetricsImpl> metrics(const kelm::GaugeFont& font) = 0;

protected:
    FontManager() = default;
    FontManager(const FontManager&) = default;
    FontManager& operator=(const FontManager&) = default;
};

// What metrics measure with, one font each: the raw extent of a text as one line and the
// font's own line height, before any line height override of the gauge font.
class GaugeTextMeasurer
{
public:
    virtual ~GaugeTextMeasurer() = default;
    virtual TextExtent extent(const kelm::String& text) = 0;
    virtual int lineHeight() = 0;

protected:
    GaugeTextMeasurer() = default;
    GaugeTextMeasurer(const GaugeTextMeasurer&) = default;
    GaugeTextMeasurer& operator=(const GaugeTextMeasurer&) = default;
};

// A bitmap font measured through its native font: the extent of the whole text as one line
// (a line feed is measured as a character, as native text calls do) and the cell height.
class NativeTextMeasurer : public GaugeTextMeasurer
{
public:
    explicit NativeTextMeasurer(std::shared_ptr<NativeFont> font) : m_font(std::move(font)) {}

    // A text with a character the face lacks measures 0 wide, one cell high.
    TextExtent extent(const kelm::String& text) override;
    int lineHeight() override;

private:
    std::shared_ptr<NativeFont> m_font;
};

// A vector font measured by the text engine over the embedded font file, registered under
// the face name and selected at the font's pixel height and face index. Without a file (or
// with one FreeType refuses) everything measures 0.
class VectorTextMeasurer : public GaugeTextMeasurer
{
public:
    // The bytes stay owned by the setup and must outlive the measurer; null means no file.
    VectorTextMeasurer(const kelm::GaugeFont& font, const std::uint8_t* data, std::uint32_t size);

    // Width = the engine's width truncated, height = lineHeight().
    TextExtent extent(const kelm::String& text) override;
    // The selected height truncated, minus the (negative) descender, truncated again.
    int lineHeight() override;

private:
    FreeTypeTextEngine m_engine;
    int m_fontIndex = -1;
};

// The metrics of one gauge font, keeping the last text measured and its extent.
class FontMetricsImplWxGdi : public FontMetricsImpl
{
public:
    FontMetricsImplWxGdi(const kelm::GaugeFont& font, std::unique_ptr<GaugeTextMeasurer> measurer);

    // A crop height replaces the measured height: crop height × (line feeds + 1).
    TextExtent textExtent(const kelm::String& text) override;
    // The crop height when set, else the measurer's line height.
    int lineHeight() override;

private:
    kelm::GaugeFont m_font;
    std::unique_ptr<GaugeTextMeasurer> m_measurer;
    bool m_hasLast = false;
    kelm::String m_lastText;
    TextExtent m_lastExtent;
};

// Face names in the order of their lower-case forms, as the ClearType faces are looked up.
struct FaceNameLessNoCase
{
    bool operator()(const kelm::String& a, const kelm::String& b) const;
};

class FontManagerWx : public FontManager
{
public:
    enum class Mode
    {
        Screen = 0,    // the editor's screens
        Display = 1,   // bitmap fonts for the display and their previews
    };

    // The face that keeps ClearType rendering without being listed.
    static constexpr const wchar_t* BuiltInClearTypeFace = L"Rudeza";
    static constexpr const wchar_t* ClearTypeFileName = L"cleartype.ini";
    static constexpr const wchar_t* LogFontBypassFileName = L"logfontbypass.txt";

    // Reads the two configuration files (a missing, unreadable or folder-named one adds
    // nothing). The resource access supplies embedded font files; without one, vector fonts
    // measure 0. Native fonts are resolved with the fontconfig configuration in force now.
    FontManagerWx(const ISetupResourceAccess* resources, Mode mode);
    ~FontManagerWx() override;
    FontManagerWx(const FontManagerWx&) = delete;
    FontManagerWx& operator=(const FontManagerWx&) = delete;

    // Throws std::domain_error "FontManagerWx unexpected cache fail" for a font without face
    // name or size.
    std::shared_ptr<FontMetricsImpl> metrics(const kelm::GaugeFont& font) override;

    // The cached native font of an equal gauge font (which moves to the front of the cache),
    // else a new one appended at the back. Null for a font without face name or size; such a
    // font is not cached.
    std::shared_ptr<NativeFont> createFont(const kelm::GaugeFont& font);

    // The embedded font file under the font's name and reference index; none without
    // resource access.
    FontData fontData(const kelm::GaugeFont& font) const;

    // The setup's resources the manager reads embedded fonts from; null without a setup.
    const ISetupResourceAccess* resources() const { return m_resources; }

    bool isClearTypeFace(const kelm::String& face) const { return m_clearTypeFaces.contains(face); }
    bool isLogFontBypassed(const kelm::String& face) const { return m_logFontBypassFaces.contains(face); }
    std::size_t cacheSize() const { return m_cache.size(); }

private:
    struct Entry
    {
        kelm::GaugeFont font;
        std::shared_ptr<NativeFont> nativeFont;
        std::shared_ptr<FontMetricsImpl> metrics;
    };

    // The entry of an equal font, moved to the front; null when there is none.
    Entry* find(const kelm::GaugeFont& font);
    std::unique_ptr<GaugeTextMeasurer> makeMeasurer(const Entry& entry) const;
    // The LOGFONT quality of a face: ClearType for a listed face, monochrome otherwise, when
    // in display mode or when the font asks for ClearType; ClearType in any other case.
    std::uint8_t logFontQuality(const kelm::String& face, bool clearType) const;

    const ISetupResourceAccess* m_resources;
    Mode m_mode;
    std::unique_ptr<NativeFontResolver> m_resolver;
    std::list<Entry> m_cache;
    std::set<kelm::String, FaceNameLessNoCase> m_clearTypeFaces;
    std::set<kelm::String> m_logFontBypassFaces;
};
