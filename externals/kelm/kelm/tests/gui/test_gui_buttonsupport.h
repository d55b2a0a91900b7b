// Shared helpers of the toolkit's window tests (buttons, labels, keys): toolkit assertions recorded for a scope,
// synthetic mouse and key events sent to a window's handlers, small solid icons, and the
// comparison of our own drawing with a PNG fixture.
#pragma once

#include "gui/icons/kelm_gui_wx_icon.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/bitmap.h>
#include <wx/event.h>
#include <wx/image.h>
#include <wx/window.h>

#include <string>
#include <vector>

namespace testgui {

// Toolkit assertions (their messages) while the scope lives, instead of failing the test.
class AssertRecorder
{
public:
    AssertRecorder();
    ~AssertRecorder();
    AssertRecorder(const AssertRecorder&) = delete;
    AssertRecorder& operator=(const AssertRecorder&) = delete;

    const std::vector<std::string>& messages() const;

private:
    wxAssertHandler_t m_previous;
};

// The desktop theme's colours for a scope (for screenshots), with dark overrides when asked.
class ScopedDesktopColours
{
public:
    explicit ScopedDesktopColours(bool dark);
    ~ScopedDesktopColours();
    ScopedDesktopColours(const ScopedDesktopColours&) = delete;
    ScopedDesktopColours& operator=(const ScopedDesktopColours&) = delete;

private:
    kelm::gui::wx::SystemColourReader m_previous;
};

void sendMouse(wxWindow* window, wxEventType type, const wxPoint& at = wxPoint(5, 5));
void sendKey(wxWindow* window, wxEventType type, int keyCode, int modifiers = 0, wxChar unicode = 0);
// A key press and release through GTK into top, as the keyboard gives it (GDK key value and
// modifier state), with the resulting events handled.
void pressKey(wxWindow* top, unsigned keyval, unsigned state = 0);

// A size x size icon of one opaque colour.
kelm::gui::wx::Icon solidIcon(const wxColour& colour, int size = 16);

// The first pixel of actual that differs from the fixture tests/gui/<folder>/<name>.png by
// more than tolerance in a channel, as text; empty when none does. A difference leaves the
// actual image (and the fixture) in the screenshot folder.
std::string compareWithFixture(const wxImage& actual, const std::string& folder, const std::string& name,
                               int tolerance);

} // namespace testgui
