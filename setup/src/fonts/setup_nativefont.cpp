#include "fonts/setup_nativefont.h"

#include "base/kelm_logging.h"
#include "data/kelm_gaugefont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <tuple>
#include <utility>

#include <sys/stat.h>

// One FreeType library for the fonts of a resolver; the fonts share it with the resolver.
struct FontLibrary
{
    FontLibrary()
    {
        if (FT_Init_FreeType(&handle) != 0)
            handle = nullptr;
    }
    ~FontLibrary()
    {
        if (handle != nullptr)
            FT_Done_FreeType(handle);
    }
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    FT_Library handle = nullptr;
};

// A face opened over file bytes held in memory, so that no font keeps a file open.
struct NativeFontFace
{
    NativeFontFace(std::shared_ptr<FontLibrary> fontLibrary, std::shared_ptr<const std::vector<std::uint8_t>> fileBytes)
        : library(std::move(fontLibrary)), bytes(std::move(fileBytes))
    {
    }
    ~NativeFontFace()
    {
        if (face != nullptr)
            FT_Done_Face(face);
    }
    NativeFontFace(const NativeFontFace&) = delete;
    NativeFontFace& operator=(const NativeFontFace&) = delete;

    std::shared_ptr<FontLibrary> library;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    FT_Face face = nullptr;
};

namespace {

constexpr char32_t LineFeed = 0x0A;
// The face's default glyph, shown for what it has no glyph of.
constexpr FT_UInt DefaultGlyph = 0;

using PatternPtr = std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)>;

int roundedPixels(FT_Pos value26Dot6)
{
    return static_cast<int>(std::lround(static_cast<double>(value26Dot6) / 64.0));
}

// Inks a pixel given in 64-bit coordinates; what lies off the canvas is not drawn.
void inkAt(GlyphCanvas& canvas, std::int64_t x, std::int64_t y, std::uint8_t value)
{
    if (x < 0 || y < 0 || x >= canvas.width() || y >= canvas.height())
        return;
    canvas.ink(static_cast<int>(x), static_cast<int>(y), value);
}

bool hasFamily(FcPattern* font, const std::string& family)
{
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family.c_str())) == 0)
            return true;
    }
    return false;
}

std::string firstFamily(FcPattern* font)
{
    FcChar8* name = nullptr;
    if (FcPatternGetString(font, FC_FAMILY, 0, &name) == FcResultMatch)
        return reinterpret_cast<const char*>(name);
    return {};
}

} // namespace

LogFont makeLogFont(const kelm::String& faceName, std::uint16_t pointSize, std::uint32_t style, std::uint8_t quality)
{
    LogFont logFont;
    logFont.height = pointSize;
    logFont.weight = (style & kelm::GaugeFont::Bold) != 0 ? FW_BOLD : FW_NORMAL;
    logFont.italic = (style & kelm::GaugeFont::Italic) != 0;
    logFont.underline = (style & kelm::GaugeFont::Underline) != 0;
    logFont.charSet = DEFAULT_CHARSET;
    logFont.quality = quality;
    logFont.faceName = faceName.substr(0, LF_FACESIZE - 1);
    return logFont;
}

namespace {

// What the stat of one file or folder of a configuration said; a missing one has exists false.
struct FileStamp
{
    std::string path;
    bool exists = false;
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    std::int64_t size = 0;

    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(std::string path)
{
    FileStamp stamp;
    stamp.path = std::move(path);
    struct stat status
    {
    };
    if (::stat(stamp.path.c_str(), &status) == 0) {
        stamp.exists = true;
        stamp.seconds = status.st_mtim.tv_sec;
        stamp.nanoseconds = status.st_mtim.tv_nsec;
        stamp.size = status.st_size;
    }
    return stamp;
}

// The configuration's files, the folders its conf.d parts come from and its font folders (the
// folders below them too): a file added, removed or edited changes a folder's or a file's stamp.
std::vector<FileStamp> stampsOf(FcConfig* config)
{
    std::vector<FileStamp> stamps;
    for (FcStrList* const list :
         {FcConfigGetConfigFiles(config), FcConfigGetConfigDirs(config), FcConfigGetFontDirs(config)}) {
        if (list == nullptr)
            continue;
        while (const FcChar8* const path = FcStrListNext(list))
            stamps.push_back(stampOf(reinterpret_cast<const char*>(path)));
        FcStrListDone(list);
    }
    return stamps;
}

std::vector<FileStamp> currentStamps(const std::vector<FileStamp>& stamps)
{
    std::vector<FileStamp> now;
    now.reserve(stamps.size());
    for (const FileStamp& stamp : stamps)
        now.push_back(stampOf(stamp.path));
    return now;
}

// The environment fontconfig reads its configuration by: two resolvers under different ones
// never share.
std::string configEnvironment()
{
    std::string key;
    for (const char* const name : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "HOME",
                                   "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
        // Unset and set to nothing differ: "-" against "=".
        if (const char* const value = std::getenv(name)) {
            key += '=';
            key += value;
        } else {
            key += '-';
        }
        key += '\0';
    }
    return key;
}

// What a configuration answers to one request: the file and face, and the family of the file
// taken for the note that a family was substituted.
struct MatchAnswer
{
    FontFileMatch match;
    std::string firstFamily;
};

// The file and face the configuration takes for a family, weight and slant; nothing when it
// holds no font.
std::optional<MatchAnswer> matchNow(FcConfig* config, const std::string& family, std::int32_t weight, bool italic)
{
    // The face is a family name and nothing else: built from parts, never parsed, so ":" or
    // "=" in a setup's face name cannot add properties.
    const PatternPtr pattern(FcPatternCreate(), &FcPatternDestroy);
    if (!pattern)
        return std::nullopt;
    if (!family.empty())
        FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Faces are scaled to any cell height.
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());

    FcResult result = FcResultNoMatch;
    const PatternPtr font(FcFontMatch(config, pattern.get(), &result), &FcPatternDestroy);
    FcChar8* file = nullptr;
    if (!font || FcPatternGetString(font.get(), FC_FILE, 0, &file) != FcResultMatch)
        return std::nullopt;
    MatchAnswer answer;
    answer.match.path = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(font.get(), FC_INDEX, 0, &answer.match.faceIndex) != FcResultMatch)
        answer.match.faceIndex = 0;
    answer.match.familyMatched = family.empty() || hasFamily(font.get(), family);
    if (!answer.match.familyMatched)
        answer.firstFamily = firstFamily(font.get());
    return answer;
}

} // namespace

// One loaded configuration and the stamps of its files when it was loaded. fontconfig's
// matching is not promised to be safe on one configuration from two threads at once, so the
// resolvers that share it take turns.
//
// A loaded configuration never changes (a changed file makes the next resolver load a new
// one), so the same request always matches the same file: every setup makes its fonts anew,
// and substituting and matching one request costs far more than making the font, so each
// answer is kept with the configuration for every resolver that shares it.
struct NativeFontResolver::SharedConfig
{
    // What a pattern is built from: the family, the weight asked for and the slant.
    using Request = std::tuple<std::string, std::int32_t, bool>;

    explicit SharedConfig(FcConfig* loaded) : config(loaded), stamps(stampsOf(loaded)) {}
    ~SharedConfig() { FcConfigDestroy(config); }
    SharedConfig(const SharedConfig&) = delete;
    SharedConfig& operator=(const SharedConfig&) = delete;

    FcConfig* const config;
    const std::vector<FileStamp> stamps;
    std::mutex mutex;
    // Under the mutex.
    std::map<Request, MatchAnswer> answers;
    // Under the mutex: how many of the application's font files the configuration holds, and
    // the generation of the list it last took them from.
    std::size_t appFontsApplied = 0;
    std::uint64_t appFontsGeneration = 0;
};

namespace {

// The configurations live resolvers hold, one per environment; none is kept once its last
// resolver is gone.
struct SharedConfigs
{
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<void>> byEnvironment;
};

// The application's font files, in the order given; the generation counts the additions.
struct ApplicationFonts
{
    std::mutex mutex;
    std::vector<std::string> files;
    std::uint64_t generation = 0;
};

ApplicationFonts& applicationFonts()
{
    static ApplicationFonts fonts;
    return fonts;
}

// The files past the first `from` and the generation, when the generation is not `seen`.
std::optional<std::pair<std::vector<std::string>, std::uint64_t>> applicationFontsSince(std::uint64_t seen,
                                                                                        std::size_t from)
{
    ApplicationFonts& fonts = applicationFonts();
    const std::lock_guard lock(fonts.mutex);
    if (fonts.generation == seen)
        return std::nullopt;
    std::vector<std::string> added;
    if (from < fonts.files.size())
        added.assign(fonts.files.begin() + static_cast<std::ptrdiff_t>(from), fonts.files.end());
    return std::make_pair(std::move(added), fonts.generation);
}

SharedConfigs& sharedConfigs()
{
    // A configuration's release never comes back here, so resolvers destroyed after this at
    // exit are no harm.
    static SharedConfigs configs;
    return configs;
}

} // namespace

NativeFontResolver::NativeFontResolver() : m_library(std::make_shared<FontLibrary>())
{
}

NativeFontResolver::~NativeFontResolver() = default;

std::optional<FontFileMatch> NativeFontResolver::match(const LogFont& logFont)
{
    const std::lock_guard lock(m_mutex);
    // Loading the configuration reads every font folder's cache: an export whose gauges use
    // no native font never pays for it.
    if (!m_configLoaded) {
        m_config = sharedConfig();
        m_configLoaded = true;
    }
    if (!m_config)
        return std::nullopt;
    const std::lock_guard configLock(m_config->mutex);
    if (auto added = applicationFontsSince(m_config->appFontsGeneration, m_config->appFontsApplied)) {
        // A file fontconfig refuses is skipped: the setup keeps its font all the same.
        for (const std::string& file : added->first)
            FcConfigAppFontAddFile(m_config->config, reinterpret_cast<const FcChar8*>(file.c_str()));
        m_config->appFontsApplied += added->first.size();
        m_config->appFontsGeneration = added->second;
        // A family substituted before may be one of the new files now.
        if (!added->first.empty())
            m_config->answers.clear();
    }
    const std::string family = logFont.faceName.toUtf8();
    // A weight of 0 leaves the choice to the font system, which takes the normal weight.
    const std::int32_t weight = logFont.weight <= 0 ? FW_NORMAL : std::min(logFont.weight, 1000);
    SharedConfig::Request request(family, weight, logFont.italic);
    auto known = m_config->answers.find(request);
    if (known == m_config->answers.end()) {
        std::optional<MatchAnswer> answer = matchNow(m_config->config, family, weight, logFont.italic);
        if (!answer)
            return std::nullopt;
        known = m_config->answers.emplace(std::move(request), std::move(*answer)).first;
    }
    const MatchAnswer& answer = known->second;
    // Each resolver notes a substituted family once, whoever matched it first.
    if (!answer.match.familyMatched && m_substitutedFamilies.insert(family).second) {
        if (const auto logger = kelm::logging::Logger::instance())
            logger->log(kelm::logging::Level::Info, "Font family \"", logFont.faceName, "\" not found, using \"",
                        kelm::String::fromUtf8(answer.firstFamily), "\"");
    }
    return answer.match;
}

std::shared_ptr<NativeFontResolver::SharedConfig> NativeFontResolver::sharedConfig()
{
    SharedConfigs& configs = sharedConfigs();
    const std::lock_guard lock(configs.mutex);
    std::weak_ptr<void>& slot = configs.byEnvironment[configEnvironment()];
    if (auto shared = std::static_pointer_cast<SharedConfig>(slot.lock()))
        if (currentStamps(shared->stamps) == shared->stamps)
            return shared;
    // A configuration that fails to load is not kept: a later resolver tries again.
    FcConfig* const loaded = FcInitLoadConfigAndFonts();
    if (loaded == nullptr) {
        slot.reset();
        return nullptr;
    }
    auto fresh = std::make_shared<SharedConfig>(loaded);
    slot = fresh;
    // Environments nobody resolves under any more are let go.
    std::erase_if(configs.byEnvironment, [](const auto& entry) { return entry.second.expired(); });
    return fresh;
}

void NativeFontResolver::addApplicationFontFile(const std::string& path)
{
    ApplicationFonts& fonts = applicationFonts();
    const std::lock_guard lock(fonts.mutex);
    fonts.files.push_back(path);
    ++fonts.generation;
}

std::shared_ptr<const std::vector<std::uint8_t>> NativeFontResolver::fileBytes(const std::string& path)
{
    const std::lock_guard lock(m_mutex);
    if (const auto found = m_files.find(path); found != m_files.end())
        return found->second;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    // A font file is megabytes: read in one block, not character by character. The size is
    // only a first guess (a file that is no regular file has none, one may grow meanwhile),
    // so whatever follows it is read on to the end as before.
    std::vector<std::uint8_t> content;
    if (in.seekg(0, std::ios::end)) {
        const std::streamoff size = in.tellg();
        if (!in.seekg(0, std::ios::beg))
            return nullptr;
        if (size > 0) {
            content.resize(static_cast<std::size_t>(size));
            in.read(reinterpret_cast<char*>(content.data()), static_cast<std::streamsize>(size));
            content.resize(static_cast<std::size_t>(in.gcount()));
        }
    }
    in.clear(in.rdstate() & std::ios::badbit);
    content.insert(content.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad())
        return nullptr;
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(content));
    m_files.emplace(path, bytes);
    return bytes;
}

GlyphCanvas::GlyphCanvas(int width, int height)
    : m_width(std::max(width, 0)),
      m_height(std::max(height, 0)),
      m_pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), 0),
      m_clipRight(m_width),
      m_clipBottom(m_height)
{
}

void GlyphCanvas::setClip(int x, int y, int width, int height)
{
    m_clipLeft = std::clamp(x, 0, m_width);
    m_clipTop = std::clamp(y, 0, m_height);
    // In 64 bits: a rectangle may reach past the end of the int range.
    m_clipRight = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{x} + std::max(width, 0), m_clipLeft, m_width));
    m_clipBottom = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{y} + std::max(height, 0), m_clipTop, m_height));
}

void GlyphCanvas::clearClip()
{
    setClip(0, 0, m_width, m_height);
}

void GlyphCanvas::ink(int x, int y, std::uint8_t value)
{
    if (x < m_clipLeft || x >= m_clipRight || y < m_clipTop || y >= m_clipBottom)
        return;
    std::uint8_t& pixel = m_pixels[index(x, y)];
    pixel = std::max(pixel, value);
}

NativeFont::NativeFont(NativeFontResolver& resolver, LogFont logFont) : m_logFont(std::move(logFont))
{
    if (m_logFont.height <= 0 || resolver.library()->handle == nullptr)
        return;
    std::optional<FontFileMatch> match = resolver.match(m_logFont);
    if (!match)
        return;
    m_file = std::move(*match);
    auto bytes = resolver.fileBytes(m_file.path);
    if (!bytes || bytes->empty())
        return;
    auto face = std::make_unique<NativeFontFace>(resolver.library(), std::move(bytes));
    if (FT_New_Memory_Face(face->library->handle, face->bytes->data(), static_cast<FT_Long>(face->bytes->size()),
                           m_file.faceIndex, &face->face)
        != 0)
        return;
    // The cell, ascender plus descender, is the LOGFONT's height.
    FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_REAL_DIM, 0, static_cast<FT_Long>(m_logFont.height) * 64, 0, 0};
    if (FT_Request_Size(face->face, &request) != 0)
        return;
    const FT_Face ft = face->face;
    m_ascent = std::clamp(roundedPixels(FT_MulFix(ft->ascender, ft->size->metrics.y_scale)), 0, m_logFont.height);
    m_face = std::move(face);
}

NativeFont::~NativeFont() = default;

int NativeFont::characterHeight() const
{
    return isOk() ? m_logFont.height : 0;
}

int NativeFont::ascent() const
{
    return isOk() ? m_ascent : 0;
}

std::int32_t NativeFont::loadFlags() const
{
    // Outlines only: embedded bitmaps and colour glyphs would not follow the quality.
    return FT_LOAD_NO_BITMAP | (monochrome() ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
}

std::optional<unsigned> NativeFont::glyphIndex(char32_t codePoint) const
{
    const FT_UInt glyph = FT_Get_Char_Index(m_face->face, codePoint);
    if (glyph != DefaultGlyph)
        return glyph;
    if (codePoint == LineFeed)
        return DefaultGlyph;
    return std::nullopt;
}

std::optional<std::vector<unsigned>> NativeFont::glyphIndexes(std::wstring_view text) const
{
    std::vector<unsigned> glyphs;
    glyphs.reserve(text.size());
    for (const wchar_t character : text) {
        const std::optional<unsigned> glyph = glyphIndex(static_cast<char32_t>(character));
        if (!glyph)
            return std::nullopt;
        glyphs.push_back(*glyph);
    }
    return glyphs;
}

std::optional<NativeFont::GlyphMetrics> NativeFont::metrics(unsigned glyph)
{
    if (const auto found = m_metrics.find(glyph); found != m_metrics.end())
        return found->second;
    // Loading places the glyph's bitmap without rendering it: the same left edge and width
    // that rendering gives.
    const FT_GlyphSlot slot = m_face->face->glyph;
    if (FT_Load_Glyph(m_face->face, glyph, loadFlags()) != 0)
        return std::nullopt;
    const GlyphMetrics metrics{roundedPixels(slot->advance.x), slot->bitmap_left, static_cast<int>(slot->bitmap.width)};
    m_metrics.emplace(glyph, metrics);
    return metrics;
}

std::optional<TextExtent> NativeFont::textExtent(std::wstring_view text)
{
    if (!isOk())
        return std::nullopt;
    const std::optional<std::vector<unsigned>> glyphs = glyphIndexes(text);
    if (!glyphs)
        return std::nullopt;
    // Summed in 64 bits: a long text at a large height runs past the int range, where the
    // width stays at its end.
    std::int64_t width = 0;
    for (const unsigned glyph : *glyphs) {
        const std::optional<GlyphMetrics> glyphMetrics = metrics(glyph);
        if (!glyphMetrics)
            return std::nullopt;
        width += glyphMetrics->advance;
    }
    constexpr std::int64_t Min = std::numeric_limits<int>::min();
    constexpr std::int64_t Max = std::numeric_limits<int>::max();
    return TextExtent{static_cast<int>(std::clamp(width, Min, Max)), m_logFont.height};
}

std::optional<AbcWidths> NativeFont::abcWidths(wchar_t character)
{
    if (!isOk())
        return std::nullopt;
    const std::optional<unsigned> glyph = glyphIndex(static_cast<char32_t>(character));
    if (!glyph)
        return std::nullopt;
    const std::optional<GlyphMetrics> glyphMetrics = metrics(*glyph);
    if (!glyphMetrics)
        return std::nullopt;
    const std::int32_t a = glyphMetrics->left;
    const auto b = static_cast<std::uint32_t>(glyphMetrics->width);
    return AbcWidths{a, b, glyphMetrics->advance - a - glyphMetrics->width};
}

bool NativeFont::drawText(GlyphCanvas& canvas, int x, int y, std::wstring_view text)
{
    if (!isOk())
        return false;
    const std::optional<std::vector<unsigned>> glyphs = glyphIndexes(text);
    if (!glyphs)
        return false;
    // Positions in 64 bits: a text placed near the end of the int range runs past it.
    const std::int64_t baseline = std::int64_t{y} + m_ascent;
    const FT_GlyphSlot slot = m_face->face->glyph;
    const FT_Render_Mode mode = monochrome() ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL;
    std::int64_t penX = x;
    for (const unsigned glyph : *glyphs) {
        if (FT_Load_Glyph(m_face->face, glyph, loadFlags()) != 0 || FT_Render_Glyph(slot, mode) != 0)
            return false;
        const FT_Bitmap& bitmap = slot->bitmap;
        const std::int64_t left = penX + slot->bitmap_left;
        const std::int64_t top = baseline - slot->bitmap_top;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
            for (unsigned column = 0; column < bitmap.width; ++column) {
                std::uint8_t value = 0;
                if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                    value = (line[column / 8] & (0x80 >> (column % 8))) != 0 ? 255 : 0;
                else
                    value = line[column];
                if (value != 0)
                    inkAt(canvas, left + column, top + row, value);
            }
        }
        penX += roundedPixels(slot->advance.x);
    }
    if (m_logFont.underline)
        drawUnderline(canvas, x, baseline, penX - x);
    return true;
}

void NativeFont::drawUnderline(GlyphCanvas& canvas, std::int64_t x, std::int64_t baseline, std::int64_t width) const
{
    const FT_Face ft = m_face->face;
    const FT_Fixed scale = ft->size->metrics.y_scale;
    const int thickness = std::max(1, roundedPixels(FT_MulFix(ft->underline_thickness, scale)));
    // The face gives the centre of the stroke, in font units upwards from the baseline.
    const std::int64_t centre = baseline - roundedPixels(FT_MulFix(ft->underline_position, scale));
    const std::int64_t top = centre - thickness / 2;
    // Only the part on the canvas is walked.
    const std::int64_t first = std::max<std::int64_t>(x, 0);
    const std::int64_t last = std::min<std::int64_t>(x + width, canvas.width());
    for (std::int64_t row = top; row < top + thickness; ++row) {
        for (std::int64_t column = first; column < last; ++column)
            inkAt(canvas, column, row, 255);
    }
}
