// The base of the designer's top-level frames: the main window, the notification pop-up, the
// HTML print frame, the setup check frame. It adds the toolkit's colours and title-bar theme
// and a guarded-object part, so guarded pointers and connections watch the frame.
//
// GTK menus are native (nothing to draw for the menu bar) and have no edge above the top
// child; an accelerator whose command is left unhandled already reaches the focused control.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"

#include <wx/frame.h>

namespace kelm::gui::wx {

class Frame : public wxFrame, public GuardedObject
{
public:
    // wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT | wxBORDER_NONE.
    static constexpr long PopupStyle = 0x0020000E;

    // A pop-up frame.
    Frame(wxWindow* parent, const String& title, const wxPoint& position, const wxSize& size,
          const String& name = wxFrameNameStr);
    // At the default position.
    Frame(wxWindow* parent, const String& title, const wxSize& size, long style,
          const String& name = wxFrameNameStr);
    // At the default position and size, named "frame".
    Frame(wxWindow* parent, const String& title, long style = wxDEFAULT_FRAME_STYLE);
    ~Frame() override;

    const String& text() const noexcept { return m_text; }
    void setText(const String& text) { m_text = text; }

private:
    void initialise();

    String m_text;
};

} // namespace kelm::gui::wx
