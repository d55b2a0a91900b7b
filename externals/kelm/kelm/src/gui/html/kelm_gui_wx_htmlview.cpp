/*
 * Wraps wxHtmlWindow so that its page source is filtered, its links become events and its tool tip
 * follows the scroll target. That target is the view itself or another window: setScrollTarget
 * hands over a tip set earlier, and the two DoSetToolTip overrides pass on later ones. The
 * settings lookup at the end stands apart from the view.
 */
#include "gui/html/kelm_gui_wx_htmlview.h"

#include "data/kelm_settings.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "xml/kelm_xmlescape.h"

#include <wx/html/htmlcell.h>
#include <wx/tooltip.h>

namespace kelm::gui::wx {

HtmlView::HtmlView(wxWindow* parent, wxWindowID id, long style, const String& name)
    : wxHtmlWindow(parent, id, wxDefaultPosition, wxDefaultSize, style, name)
{
}

bool HtmlView::SetPage(const wxString& source)
{
    return wxHtmlWindow::SetPage(protectUnreferableReferences(String(source)));
}

int HtmlView::rootWidth() const
{
    const wxHtmlContainerCell* const root = GetInternalRepresentation();
    return root != nullptr ? root->GetWidth() : 0;
}

int HtmlView::rootMaxTotalWidth() const
{
    const wxHtmlContainerCell* const root = GetInternalRepresentation();
    return root != nullptr ? root->GetMaxTotalWidth() : 0;
}

int HtmlView::rootHeight() const
{
    const wxHtmlContainerCell* const root = GetInternalRepresentation();
    return root != nullptr ? root->GetHeight() : 0;
}

// Affects what is parsed next, so it has to come before SetPage.
void HtmlView::changePathTo(const String& location, bool isDirectory)
{
    m_FS->ChangePathTo(location, isDirectory);
}

void HtmlView::setScrollTarget(wxWindow* target)
{
    // Null makes the view its own target again. Below, the tip's text is copied, because a
    // wxToolTip object belongs to one window.
    SetTargetWindow(target != nullptr ? target : this);
    if (wxToolTip* const tip = GetToolTip(); tip != nullptr && GetTargetWindow() != this)
        GetTargetWindow()->SetToolTip(tip->GetTip());
}

void HtmlView::OnLinkClicked(const wxHtmlLinkInfo& link)
{
    wxHtmlLinkEvent event(GetId(), link);
    event.SetEventObject(this);
    GetEventHandler()->ProcessEvent(event);
}

void HtmlView::DoSetToolTipText(const wxString& tip)
{
    wxHtmlWindow::DoSetToolTipText(tip);
    wxWindow* const target = GetTargetWindow();
    // Without the test against this, SetToolTip would lead back here without end.
    if (target != nullptr && target != this)
        target->SetToolTip(tip);
}

void HtmlView::DoSetToolTip(wxToolTip* tip)
{
    wxHtmlWindow::DoSetToolTip(tip);
    wxWindow* const target = GetTargetWindow();
    // A null tip removes the view's own and reaches the target as an empty text.
    if (target != nullptr && target != this)
        target->SetToolTip(tip != nullptr ? tip->GetTip() : wxString());
}

String ReadUserSetting(const String& key, const String& defaultValue)
{
    App* const app = App::instance();
    if (app == nullptr)
        return defaultValue;
    return app->userSettings().value(key, Variant(defaultValue)).toString();
}

} // namespace kelm::gui::wx
