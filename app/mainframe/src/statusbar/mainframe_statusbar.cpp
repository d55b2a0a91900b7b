#include "statusbar/mainframe_statusbar.h"

#include "statusbar/mainframe_attacheddisplaypanel.h"

#include "services/mainframe_themecolours.h"
#include "services/mainframe_windowhelp.h"

#include "status/setupcheck_statuspanel.h"

#include "registry/actions_hooks.h"

#include "base/kelm_exception.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"

#include <wx/dcclient.h>
#include <wx/dcscreen.h>
#include <wx/gauge.h>
#include <wx/weakref.h>

using kelm::String;
namespace gui = kelm::gui::wx;

namespace {

constexpr const wchar_t* BarName = L"statusBar";
constexpr const wchar_t* GaugeName = L"gauge";
constexpr int GaugeRange = 100;
constexpr int GaugeHeight = 15;

wxColour themeColour(const wchar_t* name)
{
    return gui::rgbaToColour(mainframe::preferenceColour(name).colour());
}

} // namespace

StatusBar::StatusBar(wxWindow* parent)
    : wxStatusBar(parent, wxID_ANY, wxSTB_DEFAULT_STYLE | wxFULL_REPAINT_ON_RESIZE, BarName)
{
    const int sample = sampleWidth();
    const std::array<int, statusbar::FieldCount> widths = statusbar::fieldWidths(sample);
    SetFieldsCount(statusbar::FieldCount, widths.data());

    m_label = new gui::Label(this, L" ");   // the bar's children, all four
    m_gauge = new wxGauge(this, wxID_ANY, GaugeRange, wxDefaultPosition, wxSize(sample, GaugeHeight),
                          wxGA_HORIZONTAL | wxGA_SMOOTH, wxDefaultValidator, GaugeName);
    m_gauge->Hide();
    m_attached = new AttachedDisplayPanel(this);
    m_setupCheck = new SetupCheckStatusPanel(this);
    // The frame's Setup Check command, looked up at the click: the bar is made inside the
    // frame's constructor.
    const wxWeakRef<wxWindow> frame(parent);
    m_setupCheck->setActivationHandler([frame] {
        if (auto* const hooks = dynamic_cast<actions::AppMainFrameHandlers*>(frame.get()))
            hooks->onSetupCheck();
    });

    applyColours();
    mainframe::assignHelpIfKnown("StatusBar/attachedDisplay", m_attached, L"Attached Display Type");
    mainframe::assignHelpIfKnown("StatusBar/SetupCheck", m_setupCheck, SetupCheckStatusPanel::DefaultTip);

    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_SIZE, &StatusBar::onSize, this);
    Bind(wxEVT_PAINT, &StatusBar::onPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &StatusBar::onEraseBackground, this);
    placeChildren();
}

StatusBar::~StatusBar() = default;

int StatusBar::sampleWidth() const
{
    wxScreenDC dc;
    dc.SetFont(GetFont());
    return dc.GetTextExtent(statusbar::FieldSample).x;
}

void StatusBar::applyColours()
{
    if (gui::isDarkTheme()) {
        SetBackgroundColour(themeColour(L"StatusBar"));
        SetForegroundColour(themeColour(L"StatusText"));
    }
    m_label->SetForegroundColour(themeColour(L"StatusText"));
    m_label->enableBackBuffer();
}

void StatusBar::DoUpdateStatusText(int field)
{
    wxStatusBar::DoUpdateStatusText(field);
    // Only field 0 has a text of its own: the other fields show their children.
    if (field == 0 && m_label != nullptr)
        m_label->SetLabel(GetStatusText(0));
}

void StatusBar::DrawFieldText(wxDC& /*dc*/, const wxRect& /*rect*/, int /*field*/, int /*textHeight*/) {}

std::array<wxRect, statusbar::FieldCount> StatusBar::fieldRects() const
{
    std::array<wxRect, statusbar::FieldCount> rects;
    for (int field = 0; field < statusbar::FieldCount; ++field)
        GetFieldRect(field, rects[static_cast<std::size_t>(field)]);
    return rects;
}

void StatusBar::onSize(wxSizeEvent& event)
{
    event.Skip();
    placeChildren();
}

void StatusBar::onPaint(wxPaintEvent& /*event*/)
{
    wxPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    dc.Clear();
}

void StatusBar::onEraseBackground(wxEraseEvent& /*event*/) {}

bool StatusBar::SetBackgroundColour(const wxColour& colour)
{
    if (!wxStatusBar::SetBackgroundColour(colour))
        return false;
    if (m_label != nullptr) {
        m_label->enableBackBuffer();
        m_label->Refresh();
    }
    Refresh();
    return true;
}

void StatusBar::placeChildren()
{
    if (m_label == nullptr)
        return;
    const statusbar::ChildPlaces places = statusbar::childPlaces(fieldRects(), statusbar::childGap(GetDPI().y));
    m_label->SetSize(places.label);
    m_gauge->Move(places.gauge);
    m_attached->SetSize(places.attached);
    m_setupCheck->SetSize(places.setupCheck);
}
