#include "app_splash.h"

#include "settings_usersettings.h"

#include "gui/icons/kelm_gui_wx_icon.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/app/kelm_gui_wx_splash.h"

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/font.h>
#include <wx/fontenum.h>

#include <algorithm>
#include <memory>

namespace app {

namespace {

constexpr const wchar_t* Title = L"Screen Mill";
constexpr const char* LogoName = "kelm_logo_150.png";
constexpr int MinimumWidthDip = 320;
constexpr int LightWeight = 300;

const wxColour& backgroundColour()
{
    static const wxColour colour(22, 29, 31);
    return colour;
}

// The face when it is installed, else the sans-serif form of the weight.
wxFont faceOrFallback(int points, const wxString& face, int weight)
{
    if (wxFontEnumerator::IsValidFacename(face))
        return wxFont(wxFontInfo(points).FaceName(face));
    return wxFont(wxFontInfo(points).Family(wxFONTFAMILY_SWISS).Style(wxFONTSTYLE_NORMAL).Weight(weight));
}

wxFont titleFont()
{
    return faceOrFallback(20, L"Segoe UI Light", LightWeight);
}

wxFont versionFont()
{
    return faceOrFallback(9, L"Segoe UI SemiLight", wxFONTWEIGHT_NORMAL);
}

unsigned chosenDisplay()
{
    const unsigned count = wxDisplay::GetCount();
    if (count < 2)
        return 0;
    return splashDisplayIndex(UserSettings::instance().value(L"display_index", kelm::Variant(0)), count);
}

} // namespace

SplashLayout splashLayout(const SplashMeasures& m)
{
    SplashLayout layout;
    layout.width = std::max({static_cast<int>(m.logo.x * 1.1), m.titleAllowance, m.minimumWidth});
    layout.height = static_cast<int>(layout.width * 1.414);
    layout.logicalSize = wxSize(static_cast<int>(layout.width / m.scale), static_cast<int>(layout.height / m.scale));
    layout.logoBand = std::max(layout.height / 4, static_cast<int>(m.logo.y * 1.1));
    layout.logo = wxPoint((layout.width - m.logo.x) / 2, (layout.logoBand - m.logo.y) / 2);
    const int versionTop = layout.height - 2 * m.digitHeight;
    layout.versionBand = wxRect(0, versionTop, layout.width, m.digitHeight);
    // Centred in the upper half of the rows between the logo's last row and the version.
    const int logoBottom = layout.logo.y + m.logo.y - 1;
    const int rows = versionTop - logoBottom;
    layout.title = wxPoint((layout.width - m.title.x) / 2, logoBottom + (rows / 2 - m.title.y) / 2);
    return layout;
}

unsigned splashDisplayIndex(const kelm::Variant& setting, unsigned displayCount)
{
    bool ok = false;
    const std::int64_t index = setting.toInt64(&ok);
    if (!ok || index < 0 || index >= static_cast<std::int64_t>(displayCount))
        return 0;
    return static_cast<unsigned>(index);
}

double splashScale()
{
    return wxDisplay(chosenDisplay()).GetScaleFactor();
}

wxRect splashArea()
{
    return wxDisplay(chosenDisplay()).GetClientArea();
}

wxBitmap drawSplash()
{
    SplashMeasures measures;
    measures.scale = splashScale();

    wxBitmap logo;
    const kelm::gui::wx::Icon logoIcon = kelm::gui::wx::findIcon(LogoName);
    if (!logoIcon.isEmpty())
        logo = logoIcon.source()->bitmap(static_cast<int>(measures.scale * 100));
    if (logo.IsOk())
        measures.logo = logo.GetSize();

    const wxFont title = titleFont();
    const wxFont version = versionFont();
    {
        wxScreenDC screen;
        screen.SetFont(title);
        measures.titleAllowance = screen.GetTextExtent(kelm::String(Title) + L"888888").x;
        measures.title = screen.GetTextExtent(Title);
        screen.SetFont(version);
        measures.digitHeight = screen.GetTextExtent(L"8").y;
    }
    measures.minimumWidth = static_cast<int>(MinimumWidthDip * measures.scale);
    const SplashLayout layout = splashLayout(measures);

    wxBitmap card;
    card.CreateWithDIPSize(layout.logicalSize, measures.scale, 32);
    kelm::gui::wx::SplashBitmapPainter painter(card);
    painter.setTextColour(*wxWHITE);
    wxDC& dc = painter.dc();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(backgroundColour()));
    dc.DrawRectangle(0, 0, layout.width, layout.height);
    if (logo.IsOk())
        dc.DrawBitmap(logo, layout.logo, false);
    dc.SetFont(version);
    painter.drawVersion(layout.versionBand);
    dc.SetFont(title);
    dc.DrawText(Title, layout.title);

    const std::unique_ptr<wxBitmap> picture = painter.finish();
    return *picture;
}

kelm::gui::wx::SplashFrame* createSplash()
{
    // A top window: the toolkit destroys it when it closes.
    return new kelm::gui::wx::SplashFrame(drawSplash(), splashArea());
}

} // namespace app
