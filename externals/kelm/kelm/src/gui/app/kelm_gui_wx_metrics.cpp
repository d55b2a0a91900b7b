#include "gui/app/kelm_gui_wx_metrics.h"

#include "gui/app/kelm_gui_wx_dpi.h"

#include <wx/app.h>
#include <wx/settings.h>

namespace kelm::gui::wx {

int standardPadding()
{
    static const int padding = dpiScale(wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr, 5);
    return padding;
}

int defaultGuiFontHeight()
{
    static const int height = [] {
        ScreenDCWithGuiFont dc;
        return textHeight(dc);
    }();
    return height;
}

int textHeight(wxDC& dc)
{
    return dc.GetTextExtent(L"Tp").GetHeight();
}

int textWidth(wxDC& dc, const String& text)
{
    return dc.GetTextExtent(text).GetWidth();
}

ScreenDCWithGuiFont::ScreenDCWithGuiFont() : ScreenDCWithFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT)) {}

} // namespace kelm::gui::wx
