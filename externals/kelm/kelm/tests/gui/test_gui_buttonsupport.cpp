/*
 * Collects toolkit assertions, swaps system colours, feeds input events and checks drawn images
 * against stored PNGs. The two scope classes take over a global hook and put the former one back
 * on destruction, so nested scopes must end in reverse order. sendMouse and sendKey hand events
 * straight to a window's wx handlers, while pressKey goes through GTK and needs a realised window.
 * compareWithFixture returns an empty string for a match and otherwise writes images to disk.
 */
#include "test_gui_buttonsupport.h"

#include "cache/kelm_pngfile.h"
#include "system/kelm_path.h"
#include "testsupport.h"
#include "testsupport_eventloop.h"

#include <wx/dcmemory.h>
#include <wx/settings.h>

#include <gtest/gtest.h>

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>

namespace testgui {

namespace {

// The assertion handler is a plain function without user data, so its list must be reachable
// without an object.
std::vector<std::string>& recorded()
{
    static std::vector<std::string> messages;
    return messages;
}

void recordAssert(const wxString& /*file*/, int /*line*/, const wxString& /*function*/, const wxString& /*condition*/,
                  const wxString& message)
{
    recorded().push_back(message.utf8_string());
}

} // namespace

// All recorders share one list, and emptying it starts a recording. Creating a second recorder
// while another lives wipes the first one's messages, so read them before that.
AssertRecorder::AssertRecorder() : m_previous(wxSetAssertHandler(&recordAssert))
{
    recorded().clear();
}

AssertRecorder::~AssertRecorder()
{
    wxSetAssertHandler(m_previous);
}

const std::vector<std::string>& AssertRecorder::messages() const
{
    return recorded();
}

ScopedDesktopColours::ScopedDesktopColours(bool dark) : m_previous(kelm::gui::wx::setSystemColourReader(nullptr))
{
    using kelm::gui::wx::Rgba;
    using kelm::gui::wx::setSystemColourOverride;
    if (!dark)
        return;
    setSystemColourOverride(wxSYS_COLOUR_BTNFACE, Rgba{43, 43, 43, 255});
    setSystemColourOverride(wxSYS_COLOUR_BTNTEXT, Rgba{230, 230, 230, 255});
    setSystemColourOverride(wxSYS_COLOUR_WINDOW, Rgba{30, 30, 30, 255});
    setSystemColourOverride(wxSYS_COLOUR_WINDOWTEXT, Rgba{230, 230, 230, 255});
    setSystemColourOverride(wxSYS_COLOUR_BTNSHADOW, Rgba{80, 80, 80, 255});
    setSystemColourOverride(wxSYS_COLOUR_GRAYTEXT, Rgba{140, 140, 140, 255});
    setSystemColourOverride(wxSYS_COLOUR_HIGHLIGHT, Rgba{0, 120, 215, 255});
    setSystemColourOverride(wxSYS_COLOUR_BTNHIGHLIGHT, Rgba{160, 160, 160, 255});
}

ScopedDesktopColours::~ScopedDesktopColours()
{
    // Overwrites every index, not just the eight set for dark, so an override made before this
    // scope is not brought back.
    for (int i = 0; i < kelm::gui::wx::SystemColourCount; ++i)
        kelm::gui::wx::setSystemColourOverride(i, kelm::gui::wx::Rgba{0, 0, 0, 0});
    kelm::gui::wx::setSystemColourReader(m_previous);
}

void sendMouse(wxWindow* window, wxEventType type, const wxPoint& at)
{
    wxMouseEvent event(type);
    event.SetPosition(at);
    event.SetEventObject(window);
    // wx reports the button as it is after the event: down for a press or double click, up for a
    // release.
    event.m_leftDown = type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK;
    window->GetEventHandler()->ProcessEvent(event);
}

void sendKey(wxWindow* window, wxEventType type, int keyCode, int modifiers, wxChar unicode)
{
    wxKeyEvent event(type);
    event.m_keyCode = keyCode;
    // An explicit character wins. Otherwise a code below WXK_START is its own character, so 'A'
    // gives 65, and special keys such as the arrows get 0.
    event.m_uniChar = unicode != 0 ? unicode : (keyCode < WXK_START ? wxChar(keyCode) : 0);
    event.m_altDown = (modifiers & wxMOD_ALT) != 0;
    event.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
    event.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

void pressKey(wxWindow* top, unsigned keyval, unsigned state)
{
    GdkWindow* const window = gtk_widget_get_window(static_cast<GtkWidget*>(top->GetHandle()));
    if (window == nullptr) {
        ADD_FAILURE() << "no GDK window";
        return;
    }
    GdkDisplay* const display = gdk_window_get_display(window);
    GdkEvent* const event = gdk_event_new(GDK_KEY_PRESS);
    // gdk_event_free drops a reference to the event's window, so the event needs one of its own.
    event->key.window = GDK_WINDOW(g_object_ref(window));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.state = state;
    event->key.keyval = keyval;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    // The first key that produces keyval on the current layout supplies keycode and group; without
    // one, both stay 0.
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count) && count > 0) {
        event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
        event->key.group = static_cast<guint8>(keys[0].group);
    }
    g_free(keys);
    // GTK looks up grabs through the event's device, so it is set before the event is dispatched.
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    gtk_main_do_event(event);
    event->type = GDK_KEY_RELEASE;
    gtk_main_do_event(event);
    gdk_event_free(event);
    testsupport::runPendingEvents();
}

kelm::gui::wx::Icon solidIcon(const wxColour& colour, int size)
{
    wxBitmap bitmap(size, size, 24);
    {
        // The DC's scope ends first, which releases the bitmap before the icon is made from it.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(colour));
        dc.Clear();
    }
    return kelm::gui::wx::Icon(bitmap);
}

std::string compareWithFixture(const wxImage& actual, const std::string& folder, const std::string& name,
                               int tolerance)
{
    kelm::EnsurePngHandler();
    const std::filesystem::path fixture =
        std::filesystem::path(KELM_GUI_TEST_FIXTURES) / folder / (name + ".png");
    const wxImage expected = std::filesystem::exists(fixture) ? kelm::LoadPngImage(kelm::pathFromFs(fixture))
                                                              : wxImage();
    std::string diff;
    if (!expected.IsOk()) {
        diff = "no fixture";
    } else if (expected.GetSize() != actual.GetSize()) {
        diff = "fixture of another size";
    } else {
        // Both loops stop once diff is filled, so the first differing pixel in row order is
        // reported. The tolerance is inclusive: with 2, a channel of 200 passes against 202 but
        // not against 203.
        for (int y = 0; y < actual.GetHeight() && diff.empty(); ++y)
            for (int x = 0; x < actual.GetWidth() && diff.empty(); ++x) {
                const int got[3] = {actual.GetRed(x, y), actual.GetGreen(x, y), actual.GetBlue(x, y)};
                const int want[3] = {expected.GetRed(x, y), expected.GetGreen(x, y), expected.GetBlue(x, y)};
                for (int c = 0; c < 3; ++c)
                    if (std::abs(got[c] - want[c]) > tolerance) {
                        diff = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") channel " +
                               std::to_string(c) + ": " + std::to_string(got[c]) + " instead of " +
                               std::to_string(want[c]);
                        break;
                    }
            }
    }
    if (diff.empty())
        return diff;
    const std::filesystem::path out = testsupport::screenshotFolder() / folder;
    std::filesystem::create_directories(out);
    kelm::SavePngImage(actual, kelm::pathFromFs(out / (name + ".actual.png")));
    // A fixture of another size is saved too; a missing one leaves just the actual image.
    if (expected.IsOk())
        kelm::SavePngImage(expected, kelm::pathFromFs(out / (name + ".png")));
    return diff + " (images in " + out.string() + ")";
}

} // namespace testgui
