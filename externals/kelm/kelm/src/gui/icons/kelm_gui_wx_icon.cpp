#include "gui/icons/kelm_gui_wx_icon.h"

#include "cache/kelm_pngfile.h"
#include "gui/icons/kelm_gui_svgdocument.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/icons/kelm_gui_wx_iconsources.h"
#include "gui/icons/kelm_gui_wx_icoreader.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/app.h>
#include <wx/file.h>
#include <wx/log.h>
#include <wx/window.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <sstream>
#include <vector>

namespace kelm::gui::wx {

namespace {

// The file judged before its decoder sees it (imageHeaderWithinLimits): a PNG or BMP claiming
// an enormous size, a BMP of no pixels or of a colour table shorter than its pixels can name, a
// PNG whose chunks run past its end, is refused. The file header and a BMP's whole info header
// are read; a PNG is read whole, its chunks being judged too, up to a size no PNG of the
// largest accepted image comes near.
bool fileHeaderWithinLimits(const String& path)
{
    constexpr wxFileOffset LargestPngFile = wxFileOffset{256} << 20;
    wxFile file;
    {
        const wxLogNull quiet;
        if (!file.Open(path))
            return true;
    }
    std::vector<std::uint8_t> bytes(54);
    const ssize_t got = file.Read(bytes.data(), bytes.size());
    if (got < 0)
        return true;
    bytes.resize(static_cast<std::size_t>(got));
    static constexpr std::uint8_t PngStart[] = {0x89, 'P', 'N', 'G'};
    if (bytes.size() < sizeof PngStart || !std::equal(std::begin(PngStart), std::end(PngStart), bytes.begin()))
        return imageHeaderWithinLimits(bytes.data(), bytes.size());
    const wxFileOffset length = file.Length();
    if (length < 0 || length > LargestPngFile)
        return false;
    bytes.resize(static_cast<std::size_t>(length));
    if (file.Seek(0) != 0 || file.Read(bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        return false;
    return imageHeaderWithinLimits(bytes.data(), bytes.size());
}

constexpr int GrayText = 17;
constexpr int ButtonText = 18;

const wxWindow* windowOrTop(const wxWindow* window)
{
    if (window)
        return window;
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

// The SVG text of one filled path in a view box: what the path icon's equality compares and
// its XML form writes.
std::string pathSvgText(const std::string& pathData, double x, double y, double width, double height, const wxColour& colour)
{
    std::string escaped;
    for (const char c : pathData) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        default: escaped += c;
        }
    }
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.precision(17);
    const Rgba fill{colour.Red(), colour.Green(), colour.Blue(), 255};
    text << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" << x << ' ' << y << ' ' << width << ' ' << height
         << "\"><path d=\"" << escaped << "\" fill=\"" << colourToText(fill).toUtf8() << "\" fill-opacity=\""
         << colour.Alpha() / 255.0 << "\"/></svg>";
    return text.str();
}

float hueChannel(float p, float q, float t)
{
    if (t < 0.0F)
        t += 1.0F;
    if (t > 1.0F)
        t -= 1.0F;
    if (t < 1.0F / 6.0F)
        return p + (q - p) * 6.0F * t;
    if (t < 1.0F / 2.0F)
        return q;
    if (t < 2.0F / 3.0F)
        return p + (q - p) * (2.0F / 3.0F - t) * 6.0F;
    return p;
}

unsigned char roundedByte(float value)
{
    return static_cast<unsigned char>(std::clamp(std::lround(value * 255.0F), 0L, 255L));
}

} // namespace

// --- Icon. ---

Icon::Icon(const wxBitmap& bitmap)
{
    if (bitmap.IsOk())
        m_source = std::make_shared<IconSourceScaled>(bitmap, 100);
}

Icon Icon::colourized(const wxColour& colour) const
{
    return Icon(std::make_shared<IconSourceColourized>(m_source, colour));
}

Icon Icon::disabledVersion() const
{
    return m_source ? colourized(systemColour(GrayText)) : Icon();
}

Icon Icon::withBackground(const wxColour& colour) const
{
    return Icon(std::make_shared<IconSourceBackground>(m_source, SmartColour(colour), SmartColour(colour), 0));
}

wxBitmapBundle Icon::toBitmapBundle() const
{
    if (!m_source)
        return {};
    wxVector<wxBitmap> bitmaps;
    for (const int scale : iconScales()) {
        wxBitmap bitmap = m_source->bitmap(scale);
        if (bitmap.IsOk()) {
            bitmap.SetScaleFactor(scale / 100.0);
            bitmaps.push_back(bitmap);
        }
    }
    return bitmaps.empty() ? wxBitmapBundle() : wxBitmapBundle::FromBitmaps(bitmaps);
}

wxBitmap Icon::bitmapForWindow(const wxWindow* window) const
{
    return m_source ? m_source->bitmap(windowScalePercent(window)) : wxBitmap();
}

wxSize Icon::pixelSize(const wxWindow* window) const
{
    if (!m_source)
        return {0, 0};
    const wxBitmap bitmap = bitmapForWindow(window);
    return bitmap.IsOk() ? bitmap.GetSize() : wxSize(0, 0);
}

bool Icon::loadFile(const String& path)
{
    reset();
    EnsureImageHandlers();
    wxImage image;
    {
        const wxLogNull quiet;
        if (path.empty() || !fileHeaderWithinLimits(path) || !image.LoadFile(path, wxBITMAP_TYPE_ANY) || !image.IsOk())
            return false;
    }
    m_source = std::make_shared<IconSourceScaled>(wxBitmap(image), 100);
    m_name = path;
    return true;
}

void Icon::reset()
{
    m_source.reset();
    m_name.clear();
}

bool Icon::drawsSame(const Icon& other) const
{
    return sameSource(m_source, other.m_source);
}

// --- Variants. ---

Variant iconToVariant(const Icon& icon)
{
    return Variant(VariantIconHolder(icon));
}

Icon iconFromVariant(const Variant& value)
{
    const std::unique_ptr<VariantIcon> held = value.toIcon();
    if (const auto* const holder = dynamic_cast<const VariantIconHolder*>(held.get()))
        return holder->icon();
    return {};
}

// --- Free functions. ---

const std::array<int, 6>& iconScales()
{
    static constexpr std::array<int, 6> Scales{100, 125, 150, 200, 300, 400};
    return Scales;
}

int windowScalePercent(const wxWindow* window)
{
    return static_cast<int>(scalePercent(windowOrTop(window)));
}

Icon pathIcon(const std::string& pathData, double x, double y, double width, double height, const wxColour& colour)
{
    auto document = std::make_unique<SvgDocument>();
    document->setViewBox(x, y, width, height);
    document->addPath(pathData, colourToRgba(colour));
    std::string text = pathSvgText(pathData, x, y, width, height, colour);
    return Icon(std::make_shared<IconSourceSvg>(std::move(document), -1, std::move(text)));
}

Icon findIconSized(const std::string& pathData, const wxColour& colour)
{
    return pathIcon(pathData, 0.0, 0.0, 16.0, 16.0, colour);
}

Icon findIconTinted(const std::string& pathData)
{
    return findIconSized(pathData, systemColour(ButtonText));
}

Icon iconFromSvgPath(const std::string& pathData, double width, double height, const wxColour& colour)
{
    return pathIcon(pathData, 0.0, 0.0, width, height, colour);
}

wxBitmap scaleBitmapToHeight(const wxBitmap& bitmap, int height)
{
    if (!bitmap.IsOk() || bitmap.GetHeight() == 0)
        return {};
    const double factor = static_cast<double>(height) / bitmap.GetHeight();
    return resizedBitmap(bitmap, static_cast<int>(std::round(bitmap.GetWidth() * factor)),
                         static_cast<int>(std::round(bitmap.GetHeight() * factor)), bitmap.GetScaleFactor());
}

wxBitmap colourizedBitmap(const IconSourcePtr& source, const wxColour& colour, int scale)
{
    return source ? colourizeBitmap(source->bitmap(scale), colour) : wxBitmap();
}

// --- HSL. ---

Hsl rgbToHsl(unsigned char red, unsigned char green, unsigned char blue)
{
    const float r = red / 255.0F;
    const float g = green / 255.0F;
    const float b = blue / 255.0F;
    const float max = std::max({r, g, b});
    const float min = std::min({r, g, b});
    Hsl hsl;
    hsl.l = (max + min) / 2.0F;
    if (max == min)
        return hsl;
    const float d = max - min;
    hsl.s = hsl.l > 0.5F ? d / (2.0F - max - min) : d / (max + min);
    if (max == r)
        hsl.h = (g - b) / d + (g < b ? 6.0F : 0.0F);
    else if (max == g)
        hsl.h = (b - r) / d + 2.0F;
    else
        hsl.h = (r - g) / d + 4.0F;
    hsl.h /= 6.0F;
    return hsl;
}

Hsl rgbToHsl(const wxColour& colour)
{
    return rgbToHsl(colour.Red(), colour.Green(), colour.Blue());
}

wxColour hslToRgb(float h, float s, float l)
{
    if (s == 0.0F) {
        const auto grey = static_cast<unsigned char>(std::clamp(static_cast<int>(l * 255.0F), 0, 255));
        return {grey, grey, grey, 255};
    }
    const float q = l < 0.5F ? l * (1.0F + s) : l + s - l * s;
    const float p = 2.0F * l - q;
    return {roundedByte(hueChannel(p, q, h + 1.0F / 3.0F)), roundedByte(hueChannel(p, q, h)),
            roundedByte(hueChannel(p, q, h - 1.0F / 3.0F)), 255};
}

wxColour invertLightness(const wxColour& colour)
{
    const Hsl hsl = rgbToHsl(colour);
    return hslToRgb(hsl.h, hsl.s, 1.0F - hsl.l);
}

// --- ScaledBitmapCache. ---

void ScaledBitmapCache::setColour(const wxColour& colour)
{
    if (colour.IsOk() == m_colour.IsOk() &&
        (!colour.IsOk() || (colour.Red() == m_colour.Red() && colour.Green() == m_colour.Green() &&
                            colour.Blue() == m_colour.Blue() && colour.Alpha() == m_colour.Alpha())))
        return;
    m_colour = colour;
    m_bitmap = wxBitmap();
    m_scale = 0;
}

wxBitmap ScaledBitmapCache::bitmapFor(const wxWindow* window)
{
    const int scale = windowScalePercent(window);
    if (scale != m_scale) {
        m_bitmap = render(scale);
        m_scale = scale;
    }
    return m_bitmap;
}

} // namespace kelm::gui::wx
