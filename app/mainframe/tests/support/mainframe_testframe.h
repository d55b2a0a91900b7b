// One main frame for a test, made as the program makes it and the application's top window
// while it lives; its clean-exit mark goes to a folder of the test's. Destroyed with the object
// unless a test closed it first.
#pragma once

#include "frame/mainframe_appmainframe.h"

#include "settings_usersettings.h"

#include "core/kelm_guardedobject.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "system/kelm_shutdownchecker.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <wx/app.h>

namespace mainframe::test {

// The process-wide user settings, made without turning the test application dark: making the
// store applies the stored theme, which would change every later test's boxes and colours.
inline UserSettings& userSettingsKeepingTheme()
{
    const int theme = testsupport::testApp().theme();
    UserSettings& settings = UserSettings::instance();
    if (testsupport::testApp().theme() != theme) {
        testsupport::testApp().setTheme(theme);
        for (int i = 0; i < kelm::gui::wx::SystemColourCount; ++i)
            kelm::gui::wx::setSystemColourOverride(i, kelm::gui::wx::Rgba{0, 0, 0, 0});
    }
    return settings;
}

class TestFrame
{
public:
    TestFrame()
    {
        userSettingsKeepingTheme();
        kelm::ShutdownChecker::resetForTests();
        kelm::ShutdownChecker::setFilePath(kelm::String::fromUtf8((m_dir / "shutdown_check.txt").string()));
        m_frame = new AppMainFrame;   // destroys itself when closed
        wxTheApp->SetTopWindow(m_frame.get());
    }
    ~TestFrame()
    {
        delete m_frame.get();
        wxTheApp->SetTopWindow(nullptr);
        testsupport::runPendingEvents();
        kelm::ShutdownChecker::resetForTests();
    }
    TestFrame(const TestFrame&) = delete;
    TestFrame& operator=(const TestFrame&) = delete;

    // Null once the frame is gone.
    AppMainFrame* get() const { return m_frame.get(); }
    AppMainFrame* operator->() const { return m_frame.get(); }

    void show()
    {
        m_frame->Show();
        testsupport::runEventLoopUntil([this] { return m_frame && m_frame->IsShownOnScreen(); });
    }

private:
    testsupport::TempDir m_dir;
    kelm::GuardedPtr<AppMainFrame> m_frame;
};

} // namespace mainframe::test
