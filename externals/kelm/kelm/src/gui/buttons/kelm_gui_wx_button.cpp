#include "gui/buttons/kelm_gui_wx_button.h"

#include "base/kelm_stringarg.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/settings.h>

namespace kelm::gui::wx {

Icon okButtonIcon;
Icon cancelButtonIcon;

namespace {

} // namespace

bool hasSlots(const Signal<>& signal)
{
    // A slot whose receiver has died calls nothing: sweep those first, or the click would
    // neither reach a slot nor go on to the parent.
    signal.disconnectReceiver(nullptr);
    return signal.implementation()->entryCount() > 0;
}

wxBEGIN_EVENT_TABLE(Button, ButtonBase)
    EVT_BUTTON(wxID_ANY, Button::onClicked)
wxEND_EVENT_TABLE()

Button::Button(wxWindow* parent, const String& label, long style, wxWindowID id)
    : ButtonBase(parent, id, label, wxDefaultPosition, wxDefaultSize, style, wxDefaultValidator,
                 wxASCII_STR(wxButtonNameStr))
{
    applyTheme();
}

Button::Button(wxWindow* parent, const Icon& icon, const String& label, long style, wxWindowID id)
    : ButtonBase(parent, id, label, wxDefaultPosition, wxDefaultSize, label.empty() ? style | wxBU_NOTEXT : style,
                 wxDefaultValidator, wxASCII_STR(wxButtonNameStr))
{
    Refresh();
    setIcon(icon);
    const Icon disabled = icon.disabledVersion();
    if (!disabled.isEmpty() && m_customImageData)
        SetBitmapDisabled(wxBitmapBundle(disabled.bitmapForWindow(this)));
    applyTheme();
}

Button::~Button()
{
    clicked.disconnectAll();
}

void Button::applyTheme()
{
    if (m_customImageData && !HasFlag(wxBU_NOTEXT) && !GetLabel().empty())
        SetBitmapMargins(-3, -3);
    if (isDarkTheme()) {
        SetForegroundColour(systemColour(wxSYS_COLOUR_BTNTEXT));
        SetBackgroundColour(systemColour(wxSYS_COLOUR_BTNFACE));
    }
}

void Button::onClicked(wxCommandEvent& event)
{
    if (hasSlots(clicked)) {
        clicked.emit();
        return;
    }
    event.Skip();
}

Button* createOkButton(wxWindow* parent, const String& label)
{
    if (!okButtonIcon.isEmpty())
        return new Button(parent, okButtonIcon, label, 0, wxID_OK);
    return new Button(parent, label, 0, wxID_OK);
}

Button* createCancelButton(wxWindow* parent, const String& label)
{
    if (!cancelButtonIcon.isEmpty())
        return new Button(parent, cancelButtonIcon, label, 0, wxID_CANCEL);
    return new Button(parent, label, 0, wxID_CANCEL);
}

Button* createOkButton(wxWindow* parent)
{
    return createOkButton(parent, translate(L"&Ok"));
}

Button* createCancelButton(wxWindow* parent)
{
    return createCancelButton(parent, translate(L"&Cancel"));
}

} // namespace kelm::gui::wx
