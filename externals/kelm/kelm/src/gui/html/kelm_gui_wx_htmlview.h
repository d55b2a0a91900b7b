// The toolkit's HTML view: a wxHtmlWindow that reports its laid-out size, can scroll another
// window and hands every link click to its handlers, never following a link itself. And the
// user-settings lookup the HTML views' owners read their options through.
#pragma once

#include "base/kelm_string.h"

#include <wx/filesys.h>
#include <wx/html/htmlwin.h>
#include <wx/weakref.h>

namespace kelm::gui::wx {

class HtmlView : public wxHtmlWindow
{
public:
    HtmlView(wxWindow* parent, wxWindowID id = wxID_ANY, long style = wxHW_DEFAULT_STYLE,
             const String& name = L"htmlWindow");

    // Whether a page has been laid out (it has a root cell).
    bool hasPage() const { return GetInternalRepresentation() != nullptr; }
    // Of the laid-out root cell; 0 without a page.
    int rootWidth() const;
    int rootMaxTotalWidth() const;
    int rootHeight() const;

    // A numeric reference that names no character XML allows (0, a surrogate or beyond
    // U+10FFFF) shows as written, as our XML readers keep it: wx would hand on a NUL
    // or a lone surrogate.
    bool SetPage(const wxString& source) override;

    // Relative links and images are taken from location (a folder ends with "/").
    void changePathTo(const String& location, bool isDirectory = false);
    wxFileSystem& fileSystem() const { return *m_FS; }

    // The window the view scrolls (itself by default); it also gets the view's tool tip.
    void setScrollTarget(wxWindow* target);
    wxWindow* scrollTarget() const { return GetTargetWindow(); }

protected:
    // Hands the link to the handlers as wxEVT_HTML_LINK_CLICKED; following it is theirs to
    // decide, so the view never loads it, handled or not.
    void OnLinkClicked(const wxHtmlLinkInfo& link) override;
    void DoSetToolTipText(const wxString& tip) override;
    void DoSetToolTip(wxToolTip* tip) override;
};

// The value of key in the App's user settings as text; defaultValue when the key is absent
// or there is no App.
String ReadUserSetting(const String& key, const String& defaultValue);

} // namespace kelm::gui::wx
