// The GUI part of the test support, for test programs of windows (screenmill_tests ... GUI):
// a test application of the widget toolkit is the application object, the toolkit runs on
// the display (make test provides one with xvfb-run) and one GUI event loop is active for the
// whole run, so runEventLoopUntil and runPendingEvents work as in the console part.
//
// Window tests send events or call handlers directly, assert state, signals and layout, and
// never compare the native theme's pixels; screenshots are for people to look at.
#pragma once

#include "gui/app/kelm_gui_wx_app.h"
#include "xml/kelm_settingsstore.h"

#include <wx/frame.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

#include <filesystem>
#include <string>

class wxWindow;

namespace testsupport {

// The run's application object: the toolkit's App over user settings kept in the sandbox.
class TestApp : public kelm::gui::wx::App
{
public:
    TestApp() = default;

    kelm::ISettings& userSettings() override { return m_settings; }
    // A fresh name in the sandbox's temporary folder.
    kelm::String tempFileName(const kelm::String& stem) override;

    kelm::Settings& settings() noexcept { return m_settings; }

    // There is no splash; a test counts the requests to close it.
    void closeSplash() override { ++m_splashCloseRequests; }
    unsigned splashCloseRequests() const noexcept { return m_splashCloseRequests; }

private:
    kelm::Settings m_settings;
    unsigned m_tempCount = 0;
    unsigned m_splashCloseRequests = 0;
};

// The application object of this run.
TestApp& testApp();

// The one line a GUI test program ends with when it finds no display.
inline constexpr const char* NeedDisplayText =
    "the GUI tests need a display: run them under xvfb-run (make test does)";

// The X server's pixels of rect (screen coordinates), read from the root window: on GTK 3 a
// copy out of a wxScreenDC can return what an earlier window left there. Invalid when the
// server gives none.
wxImage captureScreen(const wxRect& rect);

// Once window's pending paints are handled, its pixels as the X server shows them (a copy of
// its screen rectangle, windows above it included) go to <name>.png in screenshotFolder(),
// which outlives the run. Never fails a test and compares nothing; a failure is reported on
// standard error. Returns the file written, empty when none was.
std::filesystem::path saveScreenshot(wxWindow* window, const std::string& name);

// Puts window alone into frame (filling it, or at its own height at the top), sizes the
// frame's client area, shows and raises it and handles what that posted.
void showAloneInFrame(wxFrame& frame, wxWindow& window, const wxSize& clientSize, bool fill);

} // namespace testsupport
