#include "fonts/setup_fontmanager.h"

#include "document/setup_setup.h"

#include "model/kelm_model.h"
#include "system/kelm_fileio.h"
#include "system/kelm_path.h"

#include <wx/fileconf.h>
#include <wx/log.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// Standard folder kinds: the all-users data folder and the user's roaming data folder.
constexpr int CommonDataFolder = 3;
constexpr int RoamingDataFolder = 1;

// Only a regular file is read: a folder (or a pipe that would block) under the name counts
// as no file.
bool isReadableFile(const kelm::String& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(kelm::fsPath(path), error);
}

// The section names of an INI file, its text encoding detected from its bytes (a byte order
// mark, else UTF-8, else Latin-1).
std::vector<kelm::String> iniSectionNames(const kelm::String& path)
{
    if (!isReadableFile(path))
        return {};
    // Neither a file that cannot be read nor a malformed line is the user's concern.
    const wxLogNull quiet;
    // Only read: nothing is changed, so nothing is written back when the configuration goes.
    const wxFileConfig config(wxEmptyString, wxEmptyString, path, wxEmptyString, wxCONFIG_USE_LOCAL_FILE, wxConvAuto());
    std::vector<kelm::String> names;
    wxString group;
    long cookie = 0;
    for (bool more = config.GetFirstGroup(group, cookie); more; more = config.GetNextGroup(group, cookie))
        names.emplace_back(group);
    return names;
}

std::wstring_view viewOf(const kelm::String& text)
{
    return {text.wc_str(), text.length()};
}

bool isVector(const kelm::GaugeFont& font)
{
    return font.embedded;
}

} // namespace

TextExtent NativeTextMeasurer::extent(const kelm::String& text)
{
    if (const std::optional<TextExtent> extent = m_font->textExtent(viewOf(text)))
        return *extent;
    return {0, m_font->characterHeight()};
}

int NativeTextMeasurer::lineHeight()
{
    return m_font->characterHeight();
}

VectorTextMeasurer::VectorTextMeasurer(const kelm::GaugeFont& font, const std::uint8_t* data, std::uint32_t size)
{
    if (data == nullptr || size == 0)
        return;
    // The engine counts sizes in 32 bits; a larger file is no font it could load.
    if (size > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        return;
    m_fontIndex = m_engine.addFont(font.name.toUtf8(), data, static_cast<std::int32_t>(size));
    m_engine.selectFont(m_fontIndex, font.size, font.freetypeFaceIndex);
}

TextExtent VectorTextMeasurer::extent(const kelm::String& text)
{
    return {m_engine.textWidthInt(text.toUtf8()), lineHeight()};
}

int VectorTextMeasurer::lineHeight()
{
    if (!m_engine.loaded())
        return 0;
    return static_cast<int>(static_cast<int>(m_engine.heightPx()) - m_engine.descender());
}

FontMetricsImplWxGdi::FontMetricsImplWxGdi(const kelm::GaugeFont& font, std::unique_ptr<GaugeTextMeasurer> measurer)
    : m_font(font), m_measurer(std::move(measurer))
{
}

TextExtent FontMetricsImplWxGdi::textExtent(const kelm::String& text)
{
    if (m_hasLast && text == m_lastText)
        return m_lastExtent;
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), L'\n')) + 1;
    TextExtent extent = m_measurer->extent(text);
    if (m_font.cropY != 0)
        extent.height = m_font.cropY * lines;
    m_lastText = text;
    m_lastExtent = extent;
    m_hasLast = true;
    return extent;
}

int FontMetricsImplWxGdi::lineHeight()
{
    return m_font.cropY != 0 ? m_font.cropY : m_measurer->lineHeight();
}

bool FaceNameLessNoCase::operator()(const kelm::String& a, const kelm::String& b) const
{
    return kelm::compareTextNoCase(a, b) < 0;
}

FontManagerWx::FontManagerWx(const ISetupResourceAccess* resources, Mode mode)
    : m_resources(resources), m_mode(mode), m_resolver(std::make_unique<NativeFontResolver>())
{
    m_clearTypeFaces.insert(BuiltInClearTypeFace);
    for (const int kind : {CommonDataFolder, RoamingDataFolder}) {
        for (kelm::String& face : iniSectionNames(kelm::JoinPath(kelm::StandardFolder(kind, true), ClearTypeFileName)))
            m_clearTypeFaces.insert(std::move(face));
    }

    for (const wchar_t* face : builtInLogFontBypassFaces)
        m_logFontBypassFaces.insert(face);
    const kelm::String bypassFile = kelm::JoinPath(kelm::StandardFolder(CommonDataFolder, true), LogFontBypassFileName);
    if (isReadableFile(bypassFile)) {
        std::vector<kelm::String> faces = kelm::ReadLinesUtf8(bypassFile);
        // Editors save UTF-8 with a byte order mark; it is no part of the first face.
        if (!faces.empty() && faces.front().StartsWith(L"\uFEFF"))
            faces.front().erase(0, 1);
        for (kelm::String& face : faces)
            m_logFontBypassFaces.insert(std::move(face));
    }
}

FontManagerWx::~FontManagerWx() = default;

FontManagerWx::Entry* FontManagerWx::find(const kelm::GaugeFont& font)
{
    const auto found = std::find_if(m_cache.begin(), m_cache.end(), [&](const Entry& entry) { return entry.font == font; });
    if (found == m_cache.end())
        return nullptr;
    m_cache.splice(m_cache.begin(), m_cache, found);
    return &m_cache.front();
}

std::uint8_t FontManagerWx::logFontQuality(const kelm::String& face, bool clearType) const
{
    if (m_mode == Mode::Display || clearType)
        return isClearTypeFace(face) ? CLEARTYPE_NATURAL_QUALITY : NONANTIALIASED_QUALITY;
    return CLEARTYPE_NATURAL_QUALITY;
}

std::shared_ptr<NativeFont> FontManagerWx::createFont(const kelm::GaugeFont& font)
{
    if (!font.isValid())
        return nullptr;
    if (const Entry* entry = find(font))
        return entry->nativeFont;

    const kelm::String& face = isVector(font) && !font.embeddedDisplayName.empty() ? font.embeddedDisplayName : font.name;
    // Both ways give a font whose cell is size pixels high at any screen resolution; only a
    // LOGFONT chooses its rendering quality, a plain toolkit font renders grey.
    const bool viaLogFont = !isVector(font) && !isLogFontBypassed(face) && font.useLogFont;
    const std::uint8_t quality = viaLogFont ? logFontQuality(face, font.useClearType) : CLEARTYPE_NATURAL_QUALITY;
    auto nativeFont = std::make_shared<NativeFont>(*m_resolver, makeLogFont(face, font.size, font.style, quality));
    m_cache.push_back(Entry{font, nativeFont, nullptr});
    return nativeFont;
}

FontData FontManagerWx::fontData(const kelm::GaugeFont& font) const
{
    if (m_resources == nullptr)
        return {};
    return m_resources->fontData(font.name, font.embeddedRefIndex);
}

std::unique_ptr<GaugeTextMeasurer> FontManagerWx::makeMeasurer(const Entry& entry) const
{
    if (!isVector(entry.font))
        return std::make_unique<NativeTextMeasurer>(entry.nativeFont);
    const FontData file = fontData(entry.font);
    return std::make_unique<VectorTextMeasurer>(entry.font, file.data, file.size);
}

std::shared_ptr<FontMetricsImpl> FontManagerWx::metrics(const kelm::GaugeFont& font)
{
    Entry* entry = find(font);
    if (entry == nullptr) {
        createFont(font);
        entry = find(font);
    }
    if (entry == nullptr)
        throw std::domain_error("FontManagerWx unexpected cache fail");
    if (!entry->metrics)
        entry->metrics = std::make_shared<FontMetricsImplWxGdi>(entry->font, makeMeasurer(*entry));
    return entry->metrics;
}
