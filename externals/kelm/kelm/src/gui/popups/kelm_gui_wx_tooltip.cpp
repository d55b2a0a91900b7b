#include "gui/popups/kelm_gui_wx_tooltip.h"

#include "gui/popups/kelm_gui_popuplayout.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/html/kelm_gui_wx_htmlview.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "gui/popups/kelm_gui_wx_tooltipservice.h"

#include <wx/display.h>
#include <wx/sizer.h>

#include <gtk/gtk.h>

namespace kelm::gui::wx {

TipPage::TipPage() : background(5), textColour(8), linkColour(13)
{
}

String TipPage::html(const String& pageBody) const
{
    // Links take the selection colour, which in the dark theme is too dark on the window
    // colour to read: lightened until it stands out, as the toasts' titles are.
    const Rgba link = colourToRgba(readableOn(rgbaToColour(linkColour.colour()), rgbaToColour(background.colour())));
    return tipPageHtml(colourToText(background.colour()), colourToText(textColour.colour()), colourToText(link),
                       pageBody);
}

ToolTip::ToolTip(wxWindow* parent) : TransientFrame(parent, FrameStyle)
{
    m_htmlView = new HtmlView(this, wxID_ANY, wxHW_SCROLLBAR_NEVER, L"htmlWindow");
    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_htmlView, 1, wxEXPAND | wxALL, standardPadding());
    SetSizer(sizer);
    m_htmlView->SetHTMLBackgroundColour(systemColour(5));

    // Click-through: an empty input shape sends the pointer's events to the window below.
    if (GtkWidget* const widget = GetHandle(); widget != nullptr) {
        cairo_region_t* const empty = cairo_region_create();
        gtk_widget_input_shape_combine_region(widget, empty);
        cairo_region_destroy(empty);
    }
    // Without a compositor the tip stays opaque.
    if (CanSetTransparent())
        SetTransparent(Alpha);
}

ToolTip::~ToolTip() = default;

void ToolTip::setText(const String& text)
{
    m_bestSize = wxSize(0, 0);
    if (isHtmlTipText(text)) {
        setHtmlText(text);
        return;
    }
    m_text = text;
    m_htmlView->SetPage(TipPage().html(plainTipBody(text)));
}

void ToolTip::setHtmlText(const String& html)
{
    m_bestSize = wxSize(0, 0);
    m_text = html;
    m_htmlView->SetPage(TipPage().html(html));
}

bool ToolTip::refreshText()
{
    const String current = toolTipTextOf(GetParent());
    if (current == m_text)
        return false;
    setText(current);
    return true;
}

void ToolTip::moveTo(wxWindow* window)
{
    if (window == nullptr || window == GetParent())
        return;
    // A top-level window stays one on GTK: only the toolkit's parent changes, and the
    // window manager keeps the tip above the new parent's top-level window.
    wxWindowBase::Reparent(window);
    wxWindow* const top = wxGetTopLevelParent(window);
    GtkWidget* const own = GetHandle();
    GtkWidget* const topWidget = top != nullptr ? top->GetHandle() : nullptr;
    if (own != nullptr && GTK_IS_WINDOW(own) && topWidget != nullptr && GTK_IS_WINDOW(topWidget))
        gtk_window_set_transient_for(GTK_WINDOW(own), GTK_WINDOW(topWidget));
}

void ToolTip::showFor(wxWindow* window, const wxPoint& mouse)
{
    moveTo(window);
    setText(toolTipTextOf(window));
    place(window, mouse);
    ShowWithoutActivating();
    Layout();
    Update();
}

wxSize ToolTip::layoutFor(int width)
{
    const wxSize scaled = dpiScaleSize(this, wxSize(width, 24));
    m_htmlView->SetSize(wxRect(m_htmlView->GetPosition(), scaled));
    TipLayout layout;
    layout.hasPage = m_htmlView->hasPage();
    layout.contentWidth = m_htmlView->rootWidth();
    layout.maxTotalWidth = m_htmlView->rootMaxTotalWidth();
    layout.contentHeight = m_htmlView->rootHeight();
    return tipLayoutSize(layout, scaled.GetWidth(), dpiScale(this, 10), defaultGuiFontHeight());
}

wxSize ToolTip::bestSize()
{
    if (m_bestSize.GetWidth() != 0)
        return m_bestSize;
    m_bestSize = chooseTipSize([this](int width) { return layoutFor(width); }, dpiScale(this, 400));
    return m_bestSize;
}

void ToolTip::place(wxWindow* window, const wxPoint& mouse)
{
    if (window == nullptr)
        return;
    TipPlacement placement;
    // The view gets the size its page was laid out for; the padding and the frame's border
    // come on top, or the page would wrap again and lose its last line.
    const int padding = 2 * standardPadding();
    placement.size = bestSize() + (GetSize() - GetClientSize()) + wxSize(padding, padding);
    placement.clientOrigin = window->ClientToScreen(wxPoint(0, 0));
    placement.windowSize = window->GetSize();
    const int display = wxDisplay::GetFromPoint(placement.clientOrigin);
    placement.workArea = wxDisplay(display != wxNOT_FOUND ? static_cast<unsigned>(display) : 0U).GetClientArea();
    placement.mouse = mouse;
    placement.fontHeight = defaultGuiFontHeight();
    placement.minimumWidth = dpiScale(this, 64);
    placement.pointerGap = dpiScale(this, 24);
    SetSize(placeTip(placement), wxSIZE_AUTO);
    if (IsShown()) {
        Layout();
        Update();
    }
}

} // namespace kelm::gui::wx
