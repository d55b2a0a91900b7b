// Native (bitmap) gauge fonts: the LOGFONT a font is described by, resolved by fontconfig to a
// font file and rendered with FreeType at a cell height in pixels, monochrome or grey. Widths,
// ABC widths and drawn glyphs follow the rules of the native text calls the fonts stand in
// for; the glyphs themselves are FreeType's, so they are not pixel-identical to those.
#pragma once

#include "base/kelm_string.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The native names of the LOGFONT values used here.
inline constexpr std::size_t LF_FACESIZE = 32;   // the face and its terminating NUL
inline constexpr std::int32_t FW_NORMAL = 400;
inline constexpr std::int32_t FW_BOLD = 700;
inline constexpr std::uint8_t DEFAULT_CHARSET = 1;
inline constexpr std::uint8_t NONANTIALIASED_QUALITY = 3;
inline constexpr std::uint8_t CLEARTYPE_NATURAL_QUALITY = 6;

// A font description as a value, field for field the native one.
struct LogFont
{
    std::int32_t height = 0;   // positive: the cell height in pixels
    std::int32_t width = 0;
    std::int32_t escapement = 0;
    std::int32_t orientation = 0;
    std::int32_t weight = FW_NORMAL;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    std::uint8_t charSet = DEFAULT_CHARSET;
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = CLEARTYPE_NATURAL_QUALITY;
    std::uint8_t pitchAndFamily = 0;
    kelm::String faceName;   // at most LF_FACESIZE - 1 characters

    bool operator==(const LogFont& other) const = default;
};

// The LOGFONT of a gauge font: height = pointSize, weight 700 when bold (style bit 0) else
// 400, italic and underline from style bits 1 and 2, the default character set, the quality
// given, and the face cut to its first 31 characters.
LogFont makeLogFont(const kelm::String& faceName, std::uint16_t pointSize, std::uint32_t style, std::uint8_t quality);

// The font file fontconfig picked for a description.
struct FontFileMatch
{
    std::string path;
    int faceIndex = 0;
    // Whether one of the file's family names is the face asked for (in any letter case).
    bool familyMatched = false;
};

struct FontLibrary;

// The fontconfig configuration that native fonts are resolved with, taken at the resolver's
// first match (so FONTCONFIG_FILE as it stands then decides), and the font files read so far,
// shared by the fonts made from them. A resolver and its fonts are used by one thread at a
// time; the fonts keep what they need and may outlive it.
//
// Loading a configuration reads every font folder's cache, and every setup that measures
// text has a resolver of its own: a configuration another live resolver loaded under the same
// environment is taken instead, unless one of its files or folders changed since.
class NativeFontResolver
{
public:
    NativeFontResolver();
    ~NativeFontResolver();
    NativeFontResolver(const NativeFontResolver&) = delete;
    NativeFontResolver& operator=(const NativeFontResolver&) = delete;

    // The file and face for the description's face (a family name only), weight and slant.
    // A family fontconfig does not know takes its best match, logged once per family at Info.
    // Nothing when the configuration holds no font.
    std::optional<FontFileMatch> match(const LogFont& logFont);

    // A font file the application offers besides the configuration's own, for every resolver
    // of the process from its next match on (the embedded fonts of setups). The list only
    // grows: fontconfig cannot drop one application font. Any thread.
    static void addApplicationFontFile(const std::string& path);

    // The bytes of a font file, read once; null when it cannot be read.
    std::shared_ptr<const std::vector<std::uint8_t>> fileBytes(const std::string& path);

    const std::shared_ptr<FontLibrary>& library() const { return m_library; }

private:
    struct SharedConfig;

    // The configuration of the environment in force: a live one shared, else loaded; null
    // when fontconfig loads none.
    static std::shared_ptr<SharedConfig> sharedConfig();

    std::mutex m_mutex;
    std::shared_ptr<SharedConfig> m_config;
    bool m_configLoaded = false;
    std::shared_ptr<FontLibrary> m_library;
    std::map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>> m_files;
    std::set<std::string> m_substitutedFamilies;
};

struct TextExtent
{
    int width = 0;
    int height = 0;

    bool operator==(const TextExtent& other) const = default;
};

// Space before a glyph's ink, the ink's width, and the space after it up to the advance.
struct AbcWidths
{
    std::int32_t a = 0;
    std::uint32_t b = 0;
    std::int32_t c = 0;

    bool operator==(const AbcWidths& other) const = default;
};

// An 8-bit ink picture that native text is drawn into: 0 no ink, 255 full ink, rows from the
// top. Drawing keeps the larger value of a pixel and touches only the clip rectangle (the
// whole canvas unless set).
class GlyphCanvas
{
public:
    GlyphCanvas(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    std::uint8_t at(int x, int y) const { return m_pixels[index(x, y)]; }
    const std::vector<std::uint8_t>& pixels() const { return m_pixels; }

    // The clip is the rectangle's part inside the canvas.
    void setClip(int x, int y, int width, int height);
    void clearClip();

    // Raises the pixel to the ink value when it lies inside the clip.
    void ink(int x, int y, std::uint8_t value);

private:
    std::size_t index(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x);
    }

    int m_width;
    int m_height;
    std::vector<std::uint8_t> m_pixels;
    int m_clipLeft = 0;
    int m_clipTop = 0;
    int m_clipRight;
    int m_clipBottom;
};

struct NativeFontFace;

// A native font made from a LOGFONT: the cell (ascender plus descender) is height pixels
// high; quality NONANTIALIASED_QUALITY renders monochrome, any other grey. A code point the
// face has no glyph for fails the call it is in, except a line feed, which is measured and
// drawn as the face's default glyph, as a native text call does.
class NativeFont
{
public:
    NativeFont(NativeFontResolver& resolver, LogFont logFont);
    ~NativeFont();
    NativeFont(const NativeFont&) = delete;
    NativeFont& operator=(const NativeFont&) = delete;

    // Whether a face was found and sized; every call below fails when not.
    bool isOk() const { return m_face != nullptr; }
    const LogFont& logFont() const { return m_logFont; }
    const FontFileMatch& file() const { return m_file; }
    bool monochrome() const { return m_logFont.quality == NONANTIALIASED_QUALITY; }

    // The cell height in pixels, the LOGFONT's height; 0 when not ok.
    int characterHeight() const;
    // Pixels from the top of the cell to the baseline.
    int ascent() const;

    // Width = the sum of the advances (no kerning), height = the cell height.
    std::optional<TextExtent> textExtent(std::wstring_view text);
    // A = the ink's left edge from the pen, B = its width, C = advance − A − B.
    std::optional<AbcWidths> abcWidths(wchar_t character);
    // Draws the text with the top of its cell at y and its pen starting at x, underlined when
    // the LOGFONT says so; false (nothing drawn) when a glyph is missing.
    bool drawText(GlyphCanvas& canvas, int x, int y, std::wstring_view text);

private:
    struct GlyphMetrics
    {
        int advance = 0;
        int left = 0;
        int width = 0;
    };

    // The glyph of a code point; nothing when the face lacks it.
    std::optional<unsigned> glyphIndex(char32_t codePoint) const;
    std::optional<std::vector<unsigned>> glyphIndexes(std::wstring_view text) const;
    std::optional<GlyphMetrics> metrics(unsigned glyph);
    std::int32_t loadFlags() const;
    void drawUnderline(GlyphCanvas& canvas, std::int64_t x, std::int64_t baseline, std::int64_t width) const;

    LogFont m_logFont;
    FontFileMatch m_file;
    std::unique_ptr<NativeFontFace> m_face;
    int m_ascent = 0;
    std::unordered_map<unsigned, GlyphMetrics> m_metrics;
};
