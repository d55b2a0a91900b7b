#include "gui/icons/kelm_gui_wx_iconlookup.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "cache/kelm_pngfile.h"
#include "codec/kelm_base64.h"
#include "data/kelm_archive.h"
#include "gui/icons/kelm_gui_svgdocument.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/icons/kelm_gui_wx_iconsources.h"
#include "gui/icons/kelm_gui_wx_icoreader.h"
#include "gui/app/kelm_gui_wx_imageresources.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/log.h>
#include <wx/mstream.h>

#include <atomic>
#include <exception>
#include <stdexcept>

namespace kelm::gui::wx {

namespace {

constexpr int MissingResourceLogLimit = 1024;
constexpr int ButtonText = 18;
constexpr const char* DarkPrefix = "dark-";
constexpr const char* HiddenPrefix = "__";

// Shared by FindPng and FindSvg. Testing and adding are separate steps: a line or two more
// under a race is harmless.
std::atomic<int> g_missingResourceLines{0};

App& app()
{
    App* const instance = App::instance();
    if (!instance)
        throw std::logic_error("App pointer invalid");
    return *instance;
}

template <typename... Args>
void logLimited(logging::Level level, const Args&... args)
{
    if (g_missingResourceLines.load() >= MissingResourceLogLimit)
        return;
    if (const std::shared_ptr<logging::Logger> logger = logging::Logger::instance()) {
        logger->log(level, args...);
        ++g_missingResourceLines;
    }
}

Icon resourceIcon(const std::string& pngName, const std::string& resourceName)
{
    auto png = std::make_shared<IconSourcePngResource>(pngName, &app().imageResources());
    return Icon(std::make_shared<IconSourceResource>(std::move(png), String::fromUtf8(resourceName)));
}

// The width a resource name stands for at 100 %: "cog.48x48.png" 48, otherwise the 16 pixels
// of menu and toolbar icons.
int nominalWidth(const std::string& name)
{
    constexpr int MenuIconWidth = 16;
    const std::size_t extension = name.rfind('.');
    if (extension == std::string::npos || extension == 0)
        return MenuIconWidth;
    const std::size_t start = name.rfind('.', extension - 1);
    if (start == std::string::npos)
        return MenuIconWidth;
    const std::string size = name.substr(start + 1, extension - start - 1);
    const std::size_t cross = size.find('x');
    const auto digits = [](const std::string& text) {
        return !text.empty() && text.size() <= 4 && text.find_first_not_of("0123456789") == std::string::npos;
    };
    if (cross == std::string::npos || !digits(size.substr(0, cross)) || !digits(size.substr(cross + 1)))
        return MenuIconWidth;
    const int width = std::stoi(size.substr(0, cross));
    return width > 0 ? width : MenuIconWidth;
}

// The program draws its icons as SVG: a name with no PNG may have a drawing filed under the
// same name, drawn at the width the name stands for. A drawing that does not parse is missing.
Icon svgResourceIcon(const std::string& svgName, const std::string& resourceName)
{
    const std::vector<ImageResourceEntry>* const entries = app().imageResources().find("svg", svgName);
    if (!entries)
        return {};
    const ImageResourceEntry& entry = entries->front();
    std::string text(reinterpret_cast<const char*>(entry.bytes.data()), entry.bytes.size());
    auto document = std::make_unique<SvgDocument>();
    try {
        document->load(text);
    } catch (const Exception&) {
        return {};
    } catch (const std::exception&) {
        return {};
    }
    auto svg = std::make_shared<IconSourceSvg>(std::move(document), nominalWidth(resourceName), std::move(text));
    return Icon(std::make_shared<IconSourceResource>(std::move(svg), String::fromUtf8(resourceName)));
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

bool sameColour(const wxColour& a, const wxColour& b)
{
    return a.Red() == b.Red() && a.Green() == b.Green() && a.Blue() == b.Blue() && a.Alpha() == b.Alpha();
}

String withoutDarkPrefix(const String& name)
{
    const String prefix(DarkPrefix);
    return name.StartsWith(prefix) ? String(name.Mid(prefix.length())) : name;
}

wxImage decodePng(const std::vector<std::uint8_t>& bytes)
{
    if (!imageHeaderWithinLimits(bytes.data(), bytes.size()))
        return {};
    EnsurePngHandler();
    wxImage image;
    const wxLogNull quiet;
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    if (!image.LoadFile(stream, wxBITMAP_TYPE_PNG) || !image.IsOk())
        return {};
    if (!image.HasAlpha())
        image.InitAlpha();
    return image;
}

std::string encodePng(const wxBitmap& bitmap)
{
    if (!bitmap.IsOk())
        return {};
    EnsurePngHandler();
    const wxImage image = bitmap.ConvertToImage();
    wxMemoryOutputStream stream;
    {
        const wxLogNull quiet;
        if (!image.SaveFile(stream, wxBITMAP_TYPE_PNG))
            return {};
    }
    std::vector<char> bytes(stream.GetSize());
    stream.CopyTo(bytes.data(), bytes.size());
    return base64Encode(bytes.data(), bytes.size());
}

void writeNested(Archive& archive, const IconSourcePtr& source)
{
    Icon nested(source);
    archive.serializeChild(L"source", nested);
}

} // namespace

Icon findPngIcon(const std::string& name, const std::string& resourceName)
{
    const ImageResourceCollection& collection = app().imageResources();
    if (collection.find("png", name))
        return resourceIcon(name, resourceName);
    const std::string hidden = HiddenPrefix + name;
    if (collection.find("png", hidden))
        return resourceIcon(hidden, resourceName);
    return svgResourceIcon(name, resourceName);
}

Icon FindPng(const std::string& name)
{
    Icon icon = findPngIcon(name, name);
    if (icon.isEmpty())
        logLimited(logging::Level::Warning, "FindPng: Resource not found: ", String::fromUtf8(name));
    return icon;
}

Icon findIcon(const std::string& name)
{
    if (!isDarkTheme())
        return FindPng(name);
    Icon dark = findPngIcon(DarkPrefix + name, name);
    if (!dark.isEmpty())
        return dark;
    Icon plain = FindPng(name);
    if (plain.isEmpty())
        return {};
    if (startsWith(plain.source()->resourceName().toUtf8(), HiddenPrefix))
        return plain;
    auto themed = std::make_shared<IconSourceAutoTheme>(plain.source());
    return Icon(std::make_shared<IconSourceResource>(std::move(themed), String::fromUtf8(name)));
}

Icon findThemedIcon(const std::string& name)
{
    Icon plain = FindPng(name);
    if (!isDarkTheme())
        return plain;
    Icon dark = findPngIcon(DarkPrefix + name, name);
    if (!dark.isEmpty())
        return dark;
    if (plain.isEmpty())
        return {};
    auto inverted = std::make_shared<IconSourceInverted>(plain.source(), String::fromUtf8(DarkPrefix + name));
    return Icon(std::make_shared<IconSourceResource>(std::move(inverted), String::fromUtf8(name)));
}

std::unique_ptr<SvgDocument> FindSvg(const std::string& name)
{
    auto document = std::make_unique<SvgDocument>();
    const std::vector<ImageResourceEntry>* const entries = app().imageResources().find("svg", name);
    if (!entries) {
        logLimited(logging::Level::Warning, "FindSvg: Resource not found: ", String::fromUtf8(name));
        return document;
    }
    const ImageResourceEntry& entry = entries->front();
    try {
        document->load(std::string(reinterpret_cast<const char*>(entry.bytes.data()), entry.bytes.size()));
    } catch (const Exception& e) {
        logLimited(logging::Level::Error, "FindSvg(", String::fromUtf8(name), "): ", e.message());
        document = std::make_unique<SvgDocument>();
    } catch (const std::exception& e) {
        logLimited(logging::Level::Error, "FindSvg(", String::fromUtf8(name), "): ", String::fromUtf8(e.what()));
        document = std::make_unique<SvgDocument>();
    } catch (...) {
        logLimited(logging::Level::Error, "FindSvg(", String::fromUtf8(name), "): <catch all>");
        document = std::make_unique<SvgDocument>();
    }
    return document;
}

int missingResourceLogCount()
{
    return g_missingResourceLines.load();
}

void setMissingResourceLogCount(int count)
{
    g_missingResourceLines.store(count);
}

// --- The XML form. ---

void Icon::serialize(Archive& archive)
{
    if (!archive.isLoading()) {
        IconSource* const source = m_source.get();
        if (!source) {
            if (!m_name.empty()) {
                String path = m_name;
                archive.serializeAttribute(L"src", path);
            }
            return;
        }
        if (const auto* autoTheme = dynamic_cast<const IconSourceAutoTheme*>(source)) {
            const ArchiveElement element(archive, L"autotheme");
            writeNested(archive, autoTheme->light());
            return;
        }
        if (const auto* colourized = dynamic_cast<const IconSourceColourized*>(source)) {
            const ArchiveElement element(archive, L"colourized");
            String colour = colourToText(colourToRgba(colourized->colour()));
            archive.serializeAttribute(L"colour", colour);
            writeNested(archive, colourized->inner());
            return;
        }
        if (const auto* ico = dynamic_cast<const IconSourceIco*>(source); ico && !ico->bytes().empty()) {
            int baseSize = ico->baseSize();
            archive.serializeAttribute(L"base_size", baseSize);
            String text = String::fromUtf8(base64Encode(ico->bytes().data(), ico->bytes().size()));
            archive.serializeCData(L"ico", text);
            return;
        }
        if (const auto* svg = dynamic_cast<const IconSourceSvg*>(source)) {
            int baseSize = svg->baseSize();
            archive.serializeAttribute(L"base_size", baseSize);
            String text = String::fromUtf8(svg->text());
            archive.serializeCData(L"svg", text);
            return;
        }
        if (dynamic_cast<const IconSourcePngResource*>(source) || dynamic_cast<const IconSourceResource*>(source)) {
            String name = withoutDarkPrefix(source->resourceName());
            archive.serializeAttribute(L"name", name);
            return;
        }
        if (!m_name.empty()) {
            String path = m_name;
            archive.serializeAttribute(L"src", path);
            return;
        }
        String data = String::fromUtf8(encodePng(source->bitmap(100)));
        archive.serializeCData(L"data", data);
        return;
    }

    String name;
    archive.serializeAttribute(L"name", name);
    int baseSize = -1;
    archive.serializeAttribute(L"base_size", baseSize);

    if (archive.hasElement(L"autotheme")) {
        const ArchiveElement element(archive, L"autotheme");
        Icon light;
        archive.serializeChild(L"source", light);
        m_source = std::make_shared<IconSourceAutoTheme>(light.source());
        return;
    }
    if (archive.hasElement(L"colourized")) {
        const ArchiveElement element(archive, L"colourized");
        wxColour colour(0, 0, 0, 255);
        String colourText;
        if (archive.serializeAttribute(L"colour", colourText)) {
            SmartColour parsed;
            parsed.parse(colourText);
            colour = rgbaToColour(parsed.colour());
        }
        Icon inner;
        archive.serializeChild(L"source", inner);
        const IconSourcePtr& source = inner.source();
        const wxColour buttonText = systemColour(ButtonText);
        if (const auto* colourized = dynamic_cast<const IconSourceColourized*>(source.get());
            colourized && sameColour(colourized->colour(), colour))
            m_source = source;
        else if (dynamic_cast<const IconSourceResource*>(source.get()) && sameColour(colour, buttonText))
            m_source = source;
        else if (dynamic_cast<const IconSourcePngResource*>(source.get()) && sameColour(colour, buttonText))
            m_source = std::make_shared<IconSourceResource>(source, source->resourceName());
        else
            m_source = std::make_shared<IconSourceColourized>(source, colour);
        return;
    }
    if (archive.hasElement(L"ico")) {
        String text;
        archive.serializeCData(L"ico", text);
        m_source = std::make_shared<IconSourceIco>(base64Decode(text), baseSize);
        m_name.clear();
        return;
    }
    if (archive.hasElement(L"svg")) {
        String text;
        archive.serializeCData(L"svg", text);
        auto document = std::make_unique<SvgDocument>();
        document->load(text.toUtf8());
        m_source = std::make_shared<IconSourceSvg>(std::move(document), baseSize);
        m_name.clear();
        return;
    }
    if (!name.empty()) {
        if (name.EndsWith(L"_png"))
            name = String(name.Left(name.length() - 4)) + L".png";
        name = withoutDarkPrefix(name);
        *this = findIcon(name.toUtf8());
        if (isEmpty())
            if (const std::shared_ptr<logging::Logger> logger = logging::Logger::instance())
                logger->log(logging::Level::Warning, "Icon::serialize cannot find resource ", name);
        return;
    }
    String path;
    if (archive.serializeAttribute(L"src", path)) {
        if (path.empty())
            reset();
        else
            loadFile(path);
        return;
    }
    if (archive.hasElement(L"data")) {
        String text;
        archive.serializeCData(L"data", text);
        reset();
        if (text.empty())
            return;
        const wxImage image = decodePng(base64Decode(text));
        if (image.IsOk())
            *this = Icon(wxBitmap(image));
        return;
    }
}

} // namespace kelm::gui::wx
